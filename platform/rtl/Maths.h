#pragma once
// The platform's arithmetic routines. Floating-point faults raise the platform's exceptions
// (EInvalidOp, EZeroDivide, EOverflow) instead of returning NaN or infinity; integer helpers
// wrap through unsigned arithmetic and never trap.
#include <cstdint>

inline constexpr double Pi = 3.1415926535897932385;

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// NaN, infinities and values outside the 64-bit range raise EInvalidOp.
std::int64_t Round(double value);
// Toward zero; the same errors as Round.
std::int64_t Trunc(double value);
// Integral part toward zero and the rest, both as floating point.
double Int(double value);
double Frac(double value);
// Smallest integer not below / largest not above; outside the 32-bit range raises EInvalidOp.
std::int32_t Ceil(double value);
std::int32_t Floor(double value);

double Sqrt(double value); // negative raises EInvalidOp
double Ln(double value);   // 0 raises EZeroDivide, negative EInvalidOp
double Log10(double value);
double LogN(double base, double value);
double Exp(double value); // overflow raises EOverflow
double Power(double base, double exponent);
double IntPower(double base, int exponent);
// Arguments beyond the processor's reduction range (|x| >= 2^63) give 0.
double Sin(double value);
double Cos(double value);
double Tan(double value);
double ArcTan(double value);
double Abs(double value);

// 32-bit integer arithmetic of the script engine's integer path: sums and products wrap,
// division by zero raises EDivByZero, MinInt div -1 raises EIntOverflow, MinInt mod -1 is 0,
// shift counts use their low five bits, shr is a logical shift.
inline std::int32_t AddInt32(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t SubtractInt32(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t MultiplyInt32(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t NegateInt32(std::int32_t a) noexcept {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}
std::int32_t DivInt32(std::int32_t a, std::int32_t b);
std::int32_t ModInt32(std::int32_t a, std::int32_t b);
inline std::int32_t ShlInt32(std::int32_t a, std::int32_t count) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << (count & 31));
}
inline std::int32_t ShrInt32(std::int32_t a, std::int32_t count) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) >> (count & 31));
}

// The platform's random generator: a 32-bit linear congruential sequence from RandSeed.
extern std::uint32_t RandSeed;
void Randomize();                        // seeds from the clock
double Random();                         // [0, 1)
std::int32_t Random(std::int32_t range); // [0, range); 0 for range <= 0
