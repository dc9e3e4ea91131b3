/*
 * Checks the numeric helpers of Maths.h against fixed expected values: rounding and truncation,
 * floating-point faults, wrapping 32-bit integer arithmetic and the seeded random generator. Round
 * and Trunc return 64-bit integers and raise EInvalidOp for NaN, the infinities and anything
 * outside the int64 range. The float functions report each fault through its own exception class.
 * The integer helpers wrap instead of trapping. Random reads and advances the global RandSeed, so
 * its results depend on whatever seed the test sets first.
 */
#include "platform/rtl/Maths.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while Trunc drops the fraction
// toward zero, so -2.7 rounds to -3 but truncates to -2.
TEST(Maths, RoundHalvesToEvenAndTruncTowardZero) {
  struct Case {
    double value;
    std::int64_t round, trunc;
  } cases[] = {
      {2.5, 2, 2},
      {3.5, 4, 3},
      {-2.5, -2, -2},
      {-3.5, -4, -3},
      {0.5, 0, 0},
      {1.5, 2, 1},
      {-0.5, 0, 0},
      {2.4999, 2, 2},
      {-2.7, -3, -2},
      {2.7, 3, 2},
      {4503599627370497.0, 4503599627370497, 4503599627370497},
      {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min(),
       std::numeric_limits<std::int64_t>::min()},
  };
  // The cases also hold 2^52+1, where doubles still store every integer exactly, and -2^63, the
  // int64 minimum, which converts without loss; each value is printed on failure.
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.value), c.round) << c.value;
    EXPECT_EQ(Trunc(c.value), c.trunc) << c.value;
  }
  // 9223372036854775808.0 is 2^63, one past the int64 maximum, and -1e19 lies below the minimum;
  // both raise like NaN and the infinities, because no int64 can hold them.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 9223372036854775808.0, -1e19}) {
    EXPECT_THROW(Round(bad), EInvalidOp) << bad;
    EXPECT_THROW(Trunc(bad), EInvalidOp) << bad;
  }
  // Int and Frac stay doubles and keep the sign: -2.7 splits into -2 and -0.7, so Frac is compared
  // with a tolerance.
  EXPECT_EQ(Int(-2.7), -2.0);
  EXPECT_NEAR(Frac(-2.7), -0.7, 1e-12);
  EXPECT_EQ(Ceil(-2.5), -2);
  EXPECT_EQ(Floor(-2.5), -3);
  // 3e9 fits an int64 but exceeds 2147483647, so this shows that Ceil has a narrower range than
  // Round.
  EXPECT_THROW(Ceil(3e9), EInvalidOp);
}

// Each call runs inside its own try block, and the caught base Exception is checked by ClassName,
// so a wrong subclass fails the test as clearly as no exception does.
TEST(Maths, FloatingPointFaultsRaise) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* className;
  } cases[] = {
      {"Ln(0)", [] { Ln(0); }, "EZeroDivide"},
      {"Ln(-1)", [] { Ln(-1); }, "EInvalidOp"},
      {"Log10(0)", [] { Log10(0); }, "EZeroDivide"},
      {"LogN(1, 5)", [] { LogN(1, 5); }, "EZeroDivide"},
      {"Sqrt(-1)", [] { Sqrt(-1); }, "EInvalidOp"},
      {"Exp(1000)", [] { Exp(1000); }, "EOverflow"},
      {"Power(0, -1)", [] { Power(0, -1); }, "EZeroDivide"},
      {"Power(-8, 0.5)", [] { Power(-8, 0.5); }, "EInvalidOp"},
      {"Power(10, 400)", [] { Power(10, 400); }, "EOverflow"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call returned normally instead of raising.
      ADD_FAILURE() << c.what;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), c.className) << c.what;
    }
  }
  EXPECT_EQ(Sin(1e300), 0.0); // beyond the processor's argument reduction
  // A huge negative argument is handled the same way as the large positive one above.
  EXPECT_EQ(Cos(-1e19), 0.0);
  EXPECT_NEAR(Tan(Pi / 4), 1.0, 1e-12);
  // 2^10 = 1024, so base 2 gives exactly 10; base 1 above fails because its logarithm, the
  // divisor, is zero.
  EXPECT_NEAR(LogN(2, 1024), 10.0, 1e-12);
  // A negative base works with an integral exponent, (-2)^3 = -8, whereas the fractional exponent
  // 0.5 on -8 raises.
  EXPECT_EQ(Power(-2, 3), -8.0);
  EXPECT_EQ(IntPower(2, -2), 0.25);
  EXPECT_EQ(Abs(-3.0), 3.0);
}

// The helpers wrap modulo 2^32: max + 1 gives min, and 65536 * 65536 = 2^32 leaves 0. Division
// truncates toward zero (-7 / 2 = -3, remainder -1), and min / -1 raises EIntOverflow because
// +2^31 has no 32-bit form, while the matching remainder is simply 0.
TEST(Maths, Int32ArithmeticNeverTraps) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(AddInt32(kMax, 1), kMin);
  EXPECT_EQ(SubtractInt32(kMin, 1), kMax);
  EXPECT_EQ(MultiplyInt32(65536, 65536), 0);
  EXPECT_EQ(NegateInt32(kMin), kMin);
  EXPECT_EQ(DivInt32(-7, 2), -3);
  EXPECT_EQ(ModInt32(-7, 2), -1);
  EXPECT_EQ(ModInt32(kMin, -1), 0);
  EXPECT_THROW(DivInt32(kMin, -1), EIntOverflow);
  EXPECT_THROW(DivInt32(1, 0), EDivByZero);
  EXPECT_THROW(ModInt32(1, 0), EDivByZero);
  EXPECT_EQ(ShlInt32(1, 33), 2); // the count uses its low five bits
  EXPECT_EQ(ShlInt32(1, 31), kMin);
  EXPECT_EQ(ShrInt32(-1, 28), 15); // logical shift
  // A negative count also keeps only its low five bits: -29 leaves 3, so 8 >> 3 = 1.
  EXPECT_EQ(ShrInt32(8, -29), 1);
}

// Setting RandSeed makes the sequence repeatable: from seed 0 the step gives 0 * 134775813 + 1 =
// 1, and Random() returns the new seed over 2^32. Random(n) stays in [0, n), and Random(0) gives
// 0.
TEST(Maths, RandomFollowsTheSeed) {
  RandSeed = 0;
  EXPECT_EQ(Random(), 1.0 / 4294967296.0); // the platform's generator: seed * 134775813 + 1
  EXPECT_EQ(RandSeed, 1u);
  RandSeed = 42;
  double first = Random();
  RandSeed = 42;
  EXPECT_EQ(Random(), first);
  for (int i = 0; i < 1000; ++i) {
    std::int32_t r = Random(10);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 10);
    double f = Random();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  EXPECT_EQ(Random(0), 0);
}
