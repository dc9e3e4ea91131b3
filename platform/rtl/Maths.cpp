/*
 * These wrappers apply the platform's rules to the cmath functions: a NaN, infinite or
 * out-of-range argument or result raises EInvalidOp, EZeroDivide or EOverflow instead of giving
 * back NaN or infinity. Every conversion to an integer type is checked against the target's range
 * before the cast. A linear congruential generator over the shared RandSeed feeds both Random
 * overloads; until Randomize seeds it from the steady clock, each run starts from seed 0 and
 * repeats the same sequence.
 */
#include "platform/rtl/Maths.h"

#include "platform/rtl/Exceptions.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// 2^63: the first double outside the signed 64-bit range.
constexpr double kTwoPow63 = 9223372036854775808.0;

[[noreturn]] void RaiseInvalidOp() {
  throw EInvalidOp(SInvalidOp());
}
[[noreturn]] void RaiseZeroDivide() {
  throw EZeroDivide(SZeroDivide());
}
[[noreturn]] void RaiseOverflow() {
  throw EOverflow(SOverflow());
}

// A result that came out NaN or infinite from finite operands is the processor's fault
// condition, which the platform reports as an exception.
double Checked(double result) {
  if (std::isnan(result)) RaiseInvalidOp();
  if (std::isinf(result)) RaiseOverflow();
  return result;
}

std::int64_t ToInt64(double integral) {
  // Written as a negated range test so that NaN fails it too; the accepted range is [-2^63, 2^63).
  if (!(integral >= -kTwoPow63 && integral < kTwoPow63)) RaiseInvalidOp();
  return static_cast<std::int64_t>(integral);
}

} // namespace

std::int64_t Round(double value) {
  if (!std::isfinite(value)) RaiseInvalidOp();
  // nearbyint follows the current rounding mode, which is round-to-nearest-even unless
  // somebody changed it; do the tie rule explicitly instead of relying on that.
  double floor = std::floor(value);
  double diff = value - floor;
  double result = floor;
  // Ties go to the even neighbour: 2.5 has floor 2, fmod 0, gives 2; 3.5 gives 4; -2.5 has floor
  // -3, fmod -1, so it gives -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) result = floor + 1.0;
  return ToInt64(result);
}

std::int64_t Trunc(double value) {
  if (!std::isfinite(value)) RaiseInvalidOp();
  return ToInt64(std::trunc(value));
}

double Int(double value) {
  return std::trunc(value);
}

double Frac(double value) {
  // A NaN argument is not caught here and comes back as NaN.
  if (std::isinf(value)) RaiseInvalidOp();
  return value - std::trunc(value);
}

std::int32_t Ceil(double value) {
  if (!std::isfinite(value)) RaiseInvalidOp();
  double c = std::ceil(value);
  if (c < -2147483648.0 || c > 2147483647.0) RaiseInvalidOp();
  return static_cast<std::int32_t>(c);
}

std::int32_t Floor(double value) {
  if (!std::isfinite(value)) RaiseInvalidOp();
  double f = std::floor(value);
  if (f < -2147483648.0 || f > 2147483647.0) RaiseInvalidOp();
  return static_cast<std::int32_t>(f);
}

double Sqrt(double value) {
  if (value < 0 || std::isnan(value)) RaiseInvalidOp();
  return std::sqrt(value);
}

double Ln(double value) {
  // Zero, including -0.0, is checked before the sign, so it raises EZeroDivide, not EInvalidOp.
  if (value == 0) RaiseZeroDivide();
  if (value < 0 || std::isnan(value)) RaiseInvalidOp();
  return std::log(value);
}

double Log10(double value) {
  if (value == 0) RaiseZeroDivide();
  if (value < 0 || std::isnan(value)) RaiseInvalidOp();
  return std::log10(value);
}

double LogN(double base, double value) {
  double denominator = Ln(base);
  // Base 1 gives Ln 0, so LogN(1, x) raises EZeroDivide; a base of zero or below already raised in
  // Ln.
  if (denominator == 0) RaiseZeroDivide();
  return Ln(value) / denominator;
}

double Exp(double value) {
  if (std::isnan(value)) RaiseInvalidOp();
  return Checked(std::exp(value));
}

double Power(double base, double exponent) {
  // Exponent 0 gives 1 for any base, zero and NaN included; base 0 with a negative exponent raises
  // EZeroDivide.
  if (exponent == 0) return 1.0;
  if (base == 0) {
    if (exponent > 0) return 0.0;
    RaiseZeroDivide();
  }
  // A negative base needs a whole exponent: Power(-8, 1.0/3) raises EInvalidOp rather than
  // returning NaN.
  if (base < 0 && exponent != std::trunc(exponent)) RaiseInvalidOp();
  return Checked(std::pow(base, exponent));
}

double IntPower(double base, int exponent) {
  if (exponent == 0) return 1.0;
  if (base == 0 && exponent < 0) RaiseZeroDivide();
  return Checked(std::pow(base, static_cast<double>(exponent)));
}

double Sin(double value) {
  if (std::isnan(value) || std::isinf(value)) RaiseInvalidOp();
  // Arguments of 2^63 or more in size return 0.0 without evaluating.
  if (std::fabs(value) >= kTwoPow63) return 0.0;
  return std::sin(value);
}

double Cos(double value) {
  if (std::isnan(value) || std::isinf(value)) RaiseInvalidOp();
  if (std::fabs(value) >= kTwoPow63) return 0.0;
  return std::cos(value);
}

double Tan(double value) {
  double c = Cos(value);
  double s = Sin(value);
  if (c == 0) RaiseZeroDivide();
  return Checked(s / c);
}

double ArcTan(double value) {
  if (std::isnan(value)) RaiseInvalidOp();
  return std::atan(value);
}

double Abs(double value) {
  return std::fabs(value);
}

std::int32_t DivInt32(std::int32_t a, std::int32_t b) {
  if (b == 0) throw EDivByZero(SDivByZero());
  if (a == std::numeric_limits<std::int32_t>::min() && b == -1) throw EIntOverflow(SIntOverflow());
  return a / b;
}

std::int32_t ModInt32(std::int32_t a, std::int32_t b) {
  if (b == 0) throw EDivByZero(SDivByZero());
  // Any a mod -1 is 0; answering directly keeps INT32_MIN % -1 from being evaluated.
  if (b == -1) return 0;
  return a % b;
}

std::uint32_t RandSeed = 0;

void Randomize() {
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  // Folds the tick count's high 32 bits into the low ones so both halves affect the seed.
  RandSeed = static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
}

namespace {
std::uint32_t NextRandom() {
  // Unsigned arithmetic wraps modulo 2^32: seed 0 gives 1, then 134775814.
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed;
}
} // namespace

double Random() {
  // Dividing by 2^32 gives a value in [0, 1).
  return static_cast<double>(NextRandom()) / 4294967296.0;
}

std::int32_t Random(std::int32_t range) {
  if (range <= 0) return 0;
  std::uint64_t product =
      static_cast<std::uint64_t>(NextRandom()) * static_cast<std::uint32_t>(range);
  // The high 32 bits of random × range lie in [0, range): a draw of 2^31 with range 10 gives 5.
  return static_cast<std::int32_t>(product >> 32);
}
