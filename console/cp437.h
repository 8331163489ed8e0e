// Code page 437 glyphs, the picture characters of bytes 1 to 31 and 127
// included, so every byte shows as the PC screen shows it: as UTF-16 for the
// Windows console and as bytes in each character set a terminal decodes.
#ifndef CONSOLE_CP437_H_
#define CONSOLE_CP437_H_

#include <array>
#include <cstdint>

#include "streams/text_stream.h"

namespace console {

// The PC's control bytes that act on its screen rather than show a glyph;
// the line end's two are the streams' own.
constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
using streams::kCarriageReturn;
using streams::kLineFeed;

constexpr char16_t kCodePage437[256] = {
    // 0 and 255 are blanks on the PC screen.
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660',
    u'\u2022', u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A',
    u'\u266B', u'\u263C', u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6',
    u'\u00A7', u'\u25AC', u'\u21A8', u'\u2191', u'\u2193', u'\u2192', u'\u2190',
    u'\u221F', u'\u2194', u'\u25B2', u'\u25BC', u' ',      u'!',      u'"',
    u'#',      u'$',      u'%',      u'&',      u'\'',     u'(',      u')',
    u'*',      u'+',      u',',      u'-',      u'.',      u'/',      u'0',
    u'1',      u'2',      u'3',      u'4',      u'5',      u'6',      u'7',
    u'8',      u'9',      u':',      u';',      u'<',      u'=',      u'>',
    u'?',      u'@',      u'A',      u'B',      u'C',      u'D',      u'E',
    u'F',      u'G',      u'H',      u'I',      u'J',      u'K',      u'L',
    u'M',      u'N',      u'O',      u'P',      u'Q',      u'R',      u'S',
    u'T',      u'U',      u'V',      u'W',      u'X',      u'Y',      u'Z',
    u'[',      u'\\',     u']',      u'^',      u'_',      u'`',      u'a',
    u'b',      u'c',      u'd',      u'e',      u'f',      u'g',      u'h',
    u'i',      u'j',      u'k',      u'l',      u'm',      u'n',      u'o',
    u'p',      u'q',      u'r',      u's',      u't',      u'u',      u'v',
    u'w',      u'x',      u'y',      u'z',      u'{',      u'|',      u'}',
    u'~',      u'\u2302', u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4',
    u'\u00E0', u'\u00E5', u'\u00E7', u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF',
    u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5', u'\u00C9', u'\u00E6', u'\u00C6',
    u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9', u'\u00FF', u'\u00D6',
    u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192', u'\u00E1',
    u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB',
    u'\u00BB', u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561',
    u'\u2562', u'\u2556', u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D',
    u'\u255C', u'\u255B', u'\u2510', u'\u2514', u'\u2534', u'\u252C', u'\u251C',
    u'\u2500', u'\u253C', u'\u255E', u'\u255F', u'\u255A', u'\u2554', u'\u2569',
    u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567', u'\u2568', u'\u2564',
    u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B', u'\u256A',
    u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5',
    u'\u03C4', u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6',
    u'\u03B5', u'\u2229', u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320',
    u'\u2321', u'\u00F7', u'\u2248', u'\u00B0', u'\u2219', u'\u00B7', u'\u221A',
    u'\u207F', u'\u00B2', u'\u25A0', u' ',
};

// The character sets a terminal may decode; chosen once at start-up.
enum class Charset : uint8_t { kUtf8, kLatin1, kLatin9, kAscii, kCp437 };

// A glyph as the terminal's bytes: at most three, never a control.
struct Glyph {
  uint8_t length;
  uint8_t bytes[3];
};

// Where the terminal's set lacks a glyph, a 7-bit character that reads like
// it takes its one cell: box lines as + - | =, shades and blocks by their
// density, arrows by their direction, letters without their accents.
constexpr char kAsciiStandIn[257] =
    " oov+++*#o#mfdd*><|!PS_|^v><L-^v"  // 0-31: the picture characters
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"   // 127 is the house
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 128-159: letters without accents
    "aiounNao?--%%!<>.:#|++++++|+++++"   // 160-191: shades from 176, then boxes
    "++++-++++++++=+++++++++++++#_[]\""  // 192-223: boxes, then blocks
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";  // 224-255: Greek and mathematics

constexpr Glyph EncodeUtf8(char16_t code) {
  if (code < 0x80) return {1, {static_cast<uint8_t>(code), 0, 0}};
  if (code < 0x800)
    return {2,
            {static_cast<uint8_t>(0xC0 | (code >> 6)),
             static_cast<uint8_t>(0x80 | (code & 0x3F)), 0}};
  return {3,
          {static_cast<uint8_t>(0xE0 | (code >> 12)),
           static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F)),
           static_cast<uint8_t>(0x80 | (code & 0x3F))}};
}

// Latin-9 replaced eight signs of Latin-1 with the euro and letters that
// code page 437 lacks; of the eight, 437 has only the halves and quarters.
constexpr bool InLatin9(char16_t code) {
  switch (code) {
    case 0xA4:
    case 0xA6:
    case 0xA8:
    case 0xB4:
    case 0xB8:
    case 0xBC:
    case 0xBD:
    case 0xBE:
      return false;
    default:
      return true;
  }
}

// An 8-bit set takes the glyph as its own byte from 0xA0 up; 0x80 to 0x9F
// would be C1 controls there and never appear. A code page 437 terminal
// (SyncTERM, PuTTY set to CP437, the PC) takes the screen byte itself,
// box lines and blocks included, but for those same C1 bytes and the
// controls.
constexpr Glyph EncodeFor(Charset charset, int byte) {
  char16_t code = kCodePage437[byte];
  if (charset == Charset::kUtf8) return EncodeUtf8(code);
  if (charset == Charset::kCp437) {
    bool own = (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0;
    return {1,
            {own ? static_cast<uint8_t>(byte)
                 : static_cast<uint8_t>(kAsciiStandIn[byte]),
             0, 0}};
  }
  bool own = (code >= 0x20 && code < 0x7F) ||
             (charset != Charset::kAscii && code >= 0xA0 && code <= 0xFF &&
              (charset == Charset::kLatin1 || InLatin9(code)));
  uint8_t single = own ? static_cast<uint8_t>(code)
                       : static_cast<uint8_t>(kAsciiStandIn[byte]);
  return {1, {single, 0, 0}};
}

constexpr std::array<Glyph, 256> MakeGlyphTable(Charset charset) {
  std::array<Glyph, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = EncodeFor(charset, byte);
  return table;
}

constexpr std::array<Glyph, 256> kUtf8Glyphs = MakeGlyphTable(Charset::kUtf8);
constexpr std::array<Glyph, 256> kLatin1Glyphs =
    MakeGlyphTable(Charset::kLatin1);
constexpr std::array<Glyph, 256> kLatin9Glyphs =
    MakeGlyphTable(Charset::kLatin9);
constexpr std::array<Glyph, 256> kAsciiGlyphs = MakeGlyphTable(Charset::kAscii);
constexpr std::array<Glyph, 256> kCp437Glyphs = MakeGlyphTable(Charset::kCp437);

constexpr const Glyph* GlyphsFor(Charset charset) {
  switch (charset) {
    case Charset::kLatin1:
      return kLatin1Glyphs.data();
    case Charset::kLatin9:
      return kLatin9Glyphs.data();
    case Charset::kAscii:
      return kAsciiGlyphs.data();
    case Charset::kCp437:
      return kCp437Glyphs.data();
    case Charset::kUtf8:
      break;
  }
  return kUtf8Glyphs.data();
}

}  // namespace console

#endif  // CONSOLE_CP437_H_
