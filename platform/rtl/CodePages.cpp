/*
 * Converts text between Windows-1252 bytes, code page 850 bytes, UTF-8 and UTF-16 without raising.
 * Single bytes map to UTF-16 through two forward tables for the upper half of each code page. The
 * reverse direction binary-searches copies of those tables that are sorted at compile time.
 * Multi-character conversions walk code points with DecodeUtf8 or ForEachCodePoint, build output
 * with AppendUtf8 or AppendWide, and turn anything unmappable or malformed into '?'. WideToAnsi
 * first tries a bulk byte-by-byte narrowing pass, using SSE2 where available, and uses
 * per-character table lookup only when that pass fails.
 */
#include "platform/rtl/CodePages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 0x80..0x9F of Windows-1252; 0xA0..0xFF equal their Latin-1 code points.
constexpr std::array<char16_t, 32> kAnsiHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// 0x80..0xFF of code page 850; 0x00..0x7F are ASCII.
constexpr std::array<char16_t, 128> kCp850High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// One row of a reverse table: a UTF-16 character and the code-page byte that encodes it.
struct ReverseEntry {
  char16_t wide;
  unsigned char byte;
};

// Entry i pairs forward[i] with byte 0x80 + i, so kCp850High[0] = 0x00C7 becomes {0x00C7, 0x80}.
// Sorting by wide lets LookupReverse binary-search the result.
template <size_t N>
constexpr std::array<ReverseEntry, N> SortedReverse(const std::array<char16_t, N>& forward) {
  std::array<ReverseEntry, N> result{};
  for (size_t i = 0; i < N; ++i)
    result[i] = {forward[i], static_cast<unsigned char>(0x80 + i)};
  std::sort(result.begin(), result.end(),
            [](const ReverseEntry& a, const ReverseEntry& b) { return a.wide < b.wide; });
  return result;
}

// The variables are constexpr, so both tables are built and sorted at compile time.
constexpr auto kAnsiReverse = SortedReverse(kAnsiHigh);
constexpr auto kCp850Reverse = SortedReverse(kCp850High);
// 0x0081 is the smallest value in kAnsiHigh and sits at index 1, so after sorting it must come
// first and still carry byte 0x81; this checks the compile-time sort.
static_assert(kAnsiReverse[0].wide == 0x0081 && kAnsiReverse[0].byte == 0x81);

// lower_bound finds the first entry not below w, and only an exact match counts. For example,
// 0x20AC in kAnsiReverse yields byte 0x80. A value absent from the table returns false and leaves
// out untouched.
template <size_t N>
bool LookupReverse(const std::array<ReverseEntry, N>& table, char16_t w, AnsiChar& out) {
  auto it = std::lower_bound(table.begin(), table.end(), w,
                             [](const ReverseEntry& e, char16_t v) { return e.wide < v; });
  if (it == table.end() || it->wide != w) return false;
  out = static_cast<AnsiChar>(it->byte);
  return true;
}

// Lies above U+10FFFF, so no decoded code point can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at utf8[i] and advances i. A malformed or cut-off sequence yields
// kInvalid and advances past the bytes that belonged to it (at least one), so that each broken
// sequence becomes one "?" as the usual decoders do.
char32_t DecodeUtf8(std::string_view utf8, size_t& i) {
  // i advances past the lead byte before any check, so even an invalid lead consumes exactly one
  // byte.
  const auto lead = static_cast<unsigned char>(utf8[i++]);
  if (lead < 0x80) return lead;
  int extra;
  char32_t cp;
  // Leads C2..DF start two-byte sequences, E0..EF three-byte and F0..F4 four-byte ones; the mask
  // keeps the lead's payload bits. Any other byte (a lone continuation, C0, C1, F5..FF) is invalid
  // on its own.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, cp = lead & 0x07;
  } else {
    return kInvalid;
  }
  // Each continuation adds six bits. For E2 82 AC, cp goes 0x2, then 0x82, then 0x20AC. On a bad
  // byte, i stays on it, so only the bytes before it belong to the broken sequence.
  for (int k = 0; k < extra; ++k) {
    if (i >= utf8.size()) return kInvalid;
    const auto next = static_cast<unsigned char>(utf8[i]);
    if ((next & 0xC0) != 0x80) return kInvalid;
    // Overlong forms, surrogates and code points past U+10FFFF show in the second byte (C0, C1
    // and F5..FF never pass as lead bytes); rejecting them before it is consumed leaves it to
    // be read as a character of its own.
    if (k == 0) {
      // E0 9F BF would decode to U+07FF, which fits two bytes; ED A0 80 would give U+D800; F0 8F
      // BF BF would give U+FFFF; F4 90 80 80 would give U+110000.
      if (extra == 2 && lead == 0xE0 && next < 0xA0) return kInvalid;
      if (extra == 2 && lead == 0xED && next >= 0xA0) return kInvalid;
      if (extra == 3 && lead == 0xF0 && next < 0x90) return kInvalid;
      if (extra == 3 && lead == 0xF4 && next >= 0x90) return kInvalid;
    }
    cp = (cp << 6) | (next & 0x3F);
    ++i;
  }
  return cp;
}

// Callers pass only code points up to U+10FFFF and never kInvalid. The byte count follows the
// range, e.g. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Code points above U+FFFF become a surrogate pair. For U+1F600, 0xF600 >> 10 = 0x3D gives D83D
// and 0xF600 & 0x3FF = 0x200 gives DE00.
void AppendWide(WideString& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

bool IsHighSurrogate(char16_t w) {
  return w >= 0xD800 && w <= 0xDBFF;
}
bool IsLowSurrogate(char16_t w) {
  return w >= 0xDC00 && w <= 0xDFFF;
}

// Walks UTF-16 code points; a surrogate pair counts as one (unmappable in 8-bit code pages),
// an unpaired surrogate as one invalid character.
template <class Sink> void ForEachCodePoint(std::u16string_view wide, Sink&& sink) {
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t w = wide[i];
    if (IsHighSurrogate(w) && i + 1 < wide.size() && IsLowSurrogate(wide[i + 1])) {
      sink(0x10000 + ((static_cast<char32_t>(w) - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(w) || IsLowSurrogate(w)) {
      sink(kInvalid);
    } else {
      sink(w);
    }
  }
}

// Code points above U+FFFF, including kInvalid, cannot be in 1252 and become '?'.
AnsiChar CodePointToAnsi(char32_t cp) {
  AnsiChar c;
  if (cp <= 0xFFFF && WideCharToAnsi(static_cast<char16_t>(cp), c)) return c;
  return '?';
}

} // namespace

// Only 0x80..0x9F differ from Latin-1: 0x80 gives U+20AC, while 0xE4 gives U+00E4 unchanged.
WideChar AnsiCharToWide(AnsiChar c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 && b < 0xA0 ? kAnsiHigh[b - 0x80] : static_cast<WideChar>(b);
}

// The whole upper half comes from the table, so 0x84 gives kCp850High[4] = U+00E4.
WideChar Cp850CharToWide(AnsiChar c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 ? kCp850High[b - 0x80] : static_cast<WideChar>(b);
}

// The identical ranges pass straight through. The table covers the rest, including the five C1
// values kAnsiHigh lists for unassigned bytes; other C1 characters such as U+0080 are absent and
// give false.
bool WideCharToAnsi(WideChar w, AnsiChar& out) {
  if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) {
    out = static_cast<AnsiChar>(w);
    return true;
  }
  return LookupReverse(kAnsiReverse, w, out);
}

// U+00E4 is found in kCp850Reverse and gives byte 0x84.
bool WideCharToCp850(WideChar w, AnsiChar& out) {
  if (w < 0x80) {
    out = static_cast<AnsiChar>(w);
    return true;
  }
  return LookupReverse(kCp850Reverse, w, out);
}

// Each byte yields exactly one UTF-16 unit, so the output is sized up front.
WideString AnsiToWide(std::string_view ansi) {
  WideString out(ansi.size(), u'\0');
  for (size_t i = 0; i < ansi.size(); ++i)
    out[i] = AnsiCharToWide(ansi[i]);
  return out;
}

namespace {

// Narrows wide into out byte by byte; answers the characters that do not narrow so (above 0xFF,
// or a C1 control, whose 1252 byte means another character), and with nul also a NUL, as a
// non-zero value. Cell texts are short: eight characters at a time, the last eight overlapping
// the ones before instead of a loop over the rest.
template <bool RefuseNul> unsigned NarrowLatinBytes(std::u16string_view wide, char* out) {
  const std::size_t size = wide.size();
  const char16_t* in = wide.data();
#if defined(__SSE2__)
  // The four-to-seven-character path loads four characters from each end, so at least four are
  // required.
  if (size >= 4) {
    // (c - 0x80) & 0xFFE0 is zero exactly for 0x80..0x9F. Thus 0x9F gives 0x1F & 0xFFE0 = 0, 0xA0
    // gives 0x20, and 0x41 wraps to 0xFFC1; both of the latter are non-zero.
    const __m128i c1Mask = _mm_set1_epi16(static_cast<short>(0xFFE0));
    const __m128i c1Base = _mm_set1_epi16(0x80);
    const __m128i zero = _mm_setzero_si128();
    __m128i high = zero; // any bit of a high byte
    __m128i bad = zero;  // lanes that are C1 controls (or NULs)
    auto check = [&](__m128i chars) {
      // Shifting each lane right by 8 keeps its high byte; any non-zero bit in high marks a
      // character above 0xFF.
      high = _mm_or_si128(high, _mm_srli_epi16(chars, 8));
      bad = _mm_or_si128(
          bad, _mm_cmpeq_epi16(_mm_and_si128(_mm_sub_epi16(chars, c1Base), c1Mask), zero));
      if constexpr (RefuseNul) bad = _mm_or_si128(bad, _mm_cmpeq_epi16(chars, zero));
    };
    auto narrow = [&](__m128i chars) {
      check(chars);
      // packus saturates lanes above 0xFF to 0xFF, but those lanes are already marked in high, so
      // the written bytes are only unspecified output.
      return _mm_packus_epi16(chars, chars);
    };
    if (size >= 8) {
      auto step = [&](std::size_t at) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), narrow(chars));
      };
      std::size_t at = 0;
      // Two registers of eight characters pack into one 16-byte store.
      for (; at + 16 <= size; at += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 8));
        check(first);
        check(second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_packus_epi16(first, second));
      }
      // Tail for size 21: the loop covers 0..15; 24 > 21 skips this step; step(13) covers 13..20
      // and rewrites bytes 13..15 with the same values.
      if (at + 8 <= size) {
        step(at);
        at += 8;
      }
      if (at != size) step(size - 8);
    } else {
      // The first four and the last four characters (overlapping) in one register.
      const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
      // For size 6, first holds characters 0..3 and last holds characters 2..5. The two four-byte
      // copies land at out and out + 2, and the overlap is written twice with equal bytes.
      const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + size - 4));
      const __m128i bytes = narrow(_mm_unpacklo_epi64(first, last));
      const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
      const auto next = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
      std::memcpy(out, &low, 4);
      std::memcpy(out + size - 4, &next, 4);
    }
    const __m128i any = _mm_or_si128(high, bad);
    // movemask gives 0xFFFF only when every byte of high and bad is zero, so the XOR answers 0 on
    // success and non-zero otherwise.
    return 0xFFFFu ^ static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)));
  }
#endif
  // Runs for fewer than four characters or without SSE2. The uint16_t cast makes c - 0x80 wrap for
  // characters below 0x80, so only 0x80..0x9F pass the < 0x20 test.
  unsigned other = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t c = in[i];
    other |= static_cast<unsigned>(c >> 8) |
             (static_cast<std::uint16_t>(c - 0x80) < 0x20 ? 1u : 0u) |
             (RefuseNul && c == 0 ? 1u : 0u);
    out[i] = static_cast<char>(c);
  }
  return other;
}

} // namespace

// Resizing first gives NarrowLatinBytes its wide.size() bytes of room.
bool NarrowLatin(std::u16string_view wide, AnsiString& out) {
  out.resize(wide.size());
  return NarrowLatinBytes<false>(wide, out.data()) == 0;
}

bool NarrowLatinText(std::u16string_view wide, char* out) {
  return NarrowLatinBytes<true>(wide, out) == 0;
}

// When the fast pass fails, out is emptied and rebuilt one code point at a time, so a surrogate
// pair becomes a single '?'.
AnsiString WideToAnsi(std::u16string_view wide) {
  AnsiString out;
  // Most text (a whole letter with its umlauts) narrows byte by byte, without a table lookup.
  if (NarrowLatin(wide, out)) return out;
  out.clear();
  out.reserve(wide.size());
  ForEachCodePoint(wide, [&](char32_t cp) { out += CodePointToAnsi(cp); });
  return out;
}

// The extra eighth allows for bytes 0x80..0xFF, which take two or three UTF-8 bytes each.
std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 8);
  for (char c : ansi) {
    if (static_cast<unsigned char>(c) < 0x80)
      out += c;
    else
      AppendUtf8(out, AnsiCharToWide(c));
  }
  return out;
}

// ASCII is copied directly; other sequences decode first. For example, C3 B6 gives U+00F6, which
// becomes byte 0xF6, and E2 82 AC gives 0x80.
AnsiString Utf8ToAnsi(std::string_view utf8) {
  AnsiString out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    const char32_t cp = DecodeUtf8(utf8, i);
    out += cp == kInvalid ? '?' : CodePointToAnsi(cp);
  }
  return out;
}

// An unpaired surrogate becomes '?' rather than an encoded surrogate.
std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  ForEachCodePoint(wide, [&](char32_t cp) {
    if (cp == kInvalid)
      out += '?';
    else
      AppendUtf8(out, cp);
  });
  return out;
}

// utf8.size() is an upper bound, since each UTF-16 unit needs at least one input byte: four bytes
// yield two units.
WideString Utf8ToWide(std::string_view utf8) {
  WideString out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, i);
    if (cp == kInvalid)
      out += u'?';
    else
      AppendWide(out, cp);
  }
  return out;
}

// Decodes into a local string so that out is replaced only after the whole input has been
// accepted.
bool TryUtf8ToWide(std::string_view utf8, WideString& out) {
  WideString result;
  result.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, i);
    if (cp == kInvalid) return false;
    AppendWide(result, cp);
  }
  out = std::move(result);
  return true;
}

bool IsValidUtf8(std::string_view utf8) {
  for (size_t i = 0; i < utf8.size();)
    if (DecodeUtf8(utf8, i) == kInvalid) return false;
  return true;
}

// Goes through UTF-16. Byte 0x84 becomes U+00E4 and then 1252 byte 0xE4, while 0xB3 becomes
// U+2502, which 1252 lacks, so it turns into '?'.
AnsiString Cp850ToAnsi(std::string_view oem) {
  AnsiString out(oem.size(), '\0');
  for (size_t i = 0; i < oem.size(); ++i) {
    AnsiChar c;
    out[i] = WideCharToAnsi(Cp850CharToWide(oem[i]), c) ? c : '?';
  }
  return out;
}

// 1252 byte 0x80 becomes U+20AC, which is not in kCp850High, so it turns into '?'.
AnsiString AnsiToCp850(std::string_view ansi) {
  AnsiString out(ansi.size(), '\0');
  for (size_t i = 0; i < ansi.size(); ++i) {
    AnsiChar c;
    out[i] = WideCharToCp850(AnsiCharToWide(ansi[i]), c) ? c : '?';
  }
  return out;
}

// CP_ACP, CP_1252 and every unlisted value take the default branch.
WideString CodePageToWide(int codePage, std::string_view bytes) {
  switch (codePage) {
  case CP_UTF8:
    return Utf8ToWide(bytes);
  case CP_OEMCP:
  case CP_850: {
    // Code page 850 is one byte per character, so the output has the input's length.
    WideString out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
      out[i] = Cp850CharToWide(bytes[i]);
    return out;
  }
  default:
    return AnsiToWide(bytes);
  }
}

// Each code point yields one byte, so a surrogate pair becomes one '?' and the result can be
// shorter than wide.
std::string WideToCodePage(int codePage, std::u16string_view wide) {
  switch (codePage) {
  case CP_UTF8:
    return WideToUtf8(wide);
  case CP_OEMCP:
  case CP_850: {
    std::string out;
    out.reserve(wide.size());
    ForEachCodePoint(wide, [&](char32_t cp) {
      AnsiChar c;
      out += cp <= 0xFFFF && WideCharToCp850(static_cast<char16_t>(cp), c) ? c : '?';
    });
    return out;
  }
  default:
    return WideToAnsi(wide);
  }
}
