// The table of ternary raster operations and its questions.
#include "reader/render/Rop3.h"

namespace {

// An entry does not store its index as a field: the position in the table is the index, so entries
// must stay in order and none may be left out.
struct Rop3Entry {
  // Bits 16-23 repeat the entry's position, as in 0x00CC0020 at 0xCC. That is what lets a code be
  // turned back into an index by a shift, without a search.
  DWORD code;
  const char* name;
};

// Indexed by the ROP3 index.
constexpr Rop3Entry kRop3Table[256] = {
    {0x00000042U, "0 (BLACKNESS)"},
    {0x00010289U, "DPSoon"},
    {0x00020C89U, "DPSona"},
    {0x000300AAU, "PSon"},
    {0x00040C88U, "SDPona"},
    {0x000500A9U, "DPon"},
    {0x00060865U, "PDSxnon"},
    {0x000702C5U, "PDSaon"},
    {0x00080F08U, "SDPnaa"},
    {0x00090245U, "PDSxon"},
    {0x000A0329U, "DPna"},
    {0x000B0B2AU, "PSDnaon"},
    {0x000C0324U, "SPna"},
    {0x000D0B25U, "PDSnaon"},
    {0x000E08A5U, "PDSonon"},
    {0x000F0001U, "Pn"},
    {0x00100C85U, "PDSona"},
    {0x001100A6U, "DSon (NOTSRCERASE)"},
    {0x00120868U, "SDPxnon"},
    {0x001302C8U, "SDPaon"},
    {0x00140869U, "DPSxnon"},
    {0x001502C9U, "DPSaon"},
    {0x00165CCAU, "PSDPSanaxx"},
    {0x00171D54U, "SSPxDSxaxn"},
    {0x00180D59U, "SPxPDxa"},
    {0x00191CC8U, "SDPSanaxn"},
    {0x001A06C5U, "PDSPaox"},
    {0x001B0768U, "SDPSxaxn"},
    {0x001C06CAU, "PSDPaox"},
    {0x001D0766U, "DSPDxaxn"},
    {0x001E01A5U, "PDSox"},
    {0x001F0385U, "PDSoan"},
    {0x00200F09U, "DPSnaa"},
    {0x00210248U, "SDPxon"},
    {0x00220326U, "DSna"},
    {0x00230B24U, "SPDnaon"},
    {0x00240D55U, "SPxDSxa"},
    {0x00251CC5U, "PDSPanaxn"},
    {0x002606C8U, "SDPSaox"},
    {0x00271868U, "SDPSxnox"},
    {0x00280369U, "DPSxa"},
    {0x002916CAU, "PSDPSaoxxn"},
    {0x002A0CC9U, "DPSana"},
    {0x002B1D58U, "SSPxPDxaxn"},
    {0x002C0784U, "SPDSoax"},
    {0x002D060AU, "PSDnox"},
    {0x002E064AU, "PSDPxox"},
    {0x002F0E2AU, "PSDnoan"},
    {0x0030032AU, "PSna"},
    {0x00310B28U, "SDPnaon"},
    {0x00320688U, "SDPSoox"},
    {0x00330008U, "Sn (NOTSRCCOPY)"},
    {0x003406C4U, "SPDSaox"},
    {0x00351864U, "SPDSxnox"},
    {0x003601A8U, "SDPox"},
    {0x00370388U, "SDPoan"},
    {0x0038078AU, "PSDPoax"},
    {0x00390604U, "SPDnox"},
    {0x003A0644U, "SPDSxox"},
    {0x003B0E24U, "SPDnoan"},
    {0x003C004AU, "PSx"},
    {0x003D18A4U, "SPDSonox"},
    {0x003E1B24U, "SPDSnaox"},
    {0x003F00EAU, "PSan"},
    {0x00400F0AU, "PSDnaa"},
    {0x00410249U, "DPSxon"},
    {0x00420D5DU, "SDxPDxa"},
    {0x00431CC4U, "SPDSanaxn"},
    {0x00440328U, "SDna (SRCERASE)"},
    {0x00450B29U, "DPSnaon"},
    {0x004606C6U, "DSPDaox"},
    {0x0047076AU, "PSDPxaxn"},
    {0x00480368U, "SDPxa"},
    {0x004916C5U, "PDSPDaoxxn"},
    {0x004A0789U, "DPSDoax"},
    {0x004B0605U, "PDSnox"},
    {0x004C0CC8U, "SDPana"},
    {0x004D1954U, "SSPxDSxoxn"},
    {0x004E0645U, "PDSPxox"},
    {0x004F0E25U, "PDSnoan"},
    {0x00500325U, "PDna"},
    {0x00510B26U, "DSPnaon"},
    {0x005206C9U, "DPSDaox"},
    {0x00530764U, "SPDSxaxn"},
    {0x005408A9U, "DPSonon"},
    {0x00550009U, "Dn (DSTINVERT)"},
    {0x005601A9U, "DPSox"},
    {0x00570389U, "DPSoan"},
    {0x00580785U, "PDSPoax"},
    {0x00590609U, "DPSnox"},
    {0x005A0049U, "DPx (PATINVERT)"},
    {0x005B18A9U, "DPSDonox"},
    {0x005C0649U, "DPSDxox"},
    {0x005D0E29U, "DPSnoan"},
    {0x005E1B29U, "DPSDnaox"},
    {0x005F00E9U, "DPan"},
    {0x00600365U, "PDSxa"},
    {0x006116C6U, "DSPDSaoxxn"},
    {0x00620786U, "DSPDoax"},
    {0x00630608U, "SDPnox"},
    {0x00640788U, "SDPSoax"},
    {0x00650606U, "DSPnox"},
    {0x00660046U, "DSx (SRCINVERT)"},
    {0x006718A8U, "SDPSonox"},
    {0x006858A6U, "DSPDSonoxxn"},
    {0x00690145U, "PDSxxn"},
    {0x006A01E9U, "DPSax"},
    {0x006B178AU, "PSDPSoaxxn"},
    {0x006C01E8U, "SDPax"},
    {0x006D1785U, "PDSPDoaxxn"},
    {0x006E1E28U, "SDPSnoax"},
    {0x006F0C65U, "PDSxnan"},
    {0x00700CC5U, "PDSana"},
    {0x00711D5CU, "SSDxPDxaxn"},
    {0x00720648U, "SDPSxox"},
    {0x00730E28U, "SDPnoan"},
    {0x00740646U, "DSPDxox"},
    {0x00750E26U, "DSPnoan"},
    {0x00761B28U, "SDPSnaox"},
    {0x007700E6U, "DSan"},
    {0x007801E5U, "PDSax"},
    {0x00791786U, "DSPDSoaxxn"},
    {0x007A1E29U, "DPSDnoax"},
    {0x007B0C68U, "SDPxnan"},
    {0x007C1E24U, "SPDSnoax"},
    {0x007D0C69U, "DPSxnan"},
    {0x007E0955U, "SPxDSxo"},
    {0x007F03C9U, "DPSaan"},
    {0x008003E9U, "DPSaa"},
    {0x00810975U, "SPxDSxon"},
    {0x00820C49U, "DPSxna"},
    {0x00831E04U, "SPDSnoaxn"},
    {0x00840C48U, "SDPxna"},
    {0x00851E05U, "PDSPnoaxn"},
    {0x008617A6U, "DSPDSoaxx"},
    {0x008701C5U, "PDSaxn"},
    {0x008800C6U, "DSa (SRCAND)"},
    {0x00891B08U, "SDPSnaoxn"},
    {0x008A0E06U, "DSPnoa"},
    {0x008B0666U, "DSPDxoxn"},
    {0x008C0E08U, "SDPnoa"},
    {0x008D0668U, "SDPSxoxn"},
    {0x008E1D7CU, "SSDxPDxax"},
    {0x008F0CE5U, "PDSanan"},
    {0x00900C45U, "PDSxna"},
    {0x00911E08U, "SDPSnoaxn"},
    {0x009217A9U, "DPSDPoaxx"},
    {0x009301C4U, "SPDaxn"},
    {0x009417AAU, "PSDPSoaxx"},
    {0x009501C9U, "DPSaxn"},
    {0x00960169U, "DPSxx"},
    {0x0097588AU, "PSDPSonoxx"},
    {0x00981888U, "SDPSonoxn"},
    {0x00990066U, "DSxn"},
    {0x009A0709U, "DPSnax"},
    {0x009B07A8U, "SDPSoaxn"},
    {0x009C0704U, "SPDnax"},
    {0x009D07A6U, "DSPDoaxn"},
    {0x009E16E6U, "DSPDSaoxx"},
    {0x009F0345U, "PDSxan"},
    {0x00A000C9U, "DPa"},
    {0x00A11B05U, "PDSPnaoxn"},
    {0x00A20E09U, "DPSnoa"},
    {0x00A30669U, "DPSDxoxn"},
    {0x00A41885U, "PDSPonoxn"},
    {0x00A50065U, "PDxn"},
    {0x00A60706U, "DSPnax"},
    {0x00A707A5U, "PDSPoaxn"},
    {0x00A803A9U, "DPSoa"},
    {0x00A90189U, "DPSoxn"},
    {0x00AA0029U, "D"},
    {0x00AB0889U, "DPSono"},
    {0x00AC0744U, "SPDSxax"},
    {0x00AD06E9U, "DPSDaoxn"},
    {0x00AE0B06U, "DSPnao"},
    {0x00AF0229U, "DPno"},
    {0x00B00E05U, "PDSnoa"},
    {0x00B10665U, "PDSPxoxn"},
    {0x00B21974U, "SSPxDSxox"},
    {0x00B30CE8U, "SDPanan"},
    {0x00B4070AU, "PSDnax"},
    {0x00B507A9U, "DPSDoaxn"},
    {0x00B616E9U, "DPSDPaoxx"},
    {0x00B70348U, "SDPxan"},
    {0x00B8074AU, "PSDPxax"},
    {0x00B906E6U, "DSPDaoxn"},
    {0x00BA0B09U, "DPSnao"},
    {0x00BB0226U, "DSno (MERGEPAINT)"},
    {0x00BC1CE4U, "SPDSanax"},
    {0x00BD0D7DU, "SDxPDxan"},
    {0x00BE0269U, "DPSxo"},
    {0x00BF08C9U, "DPSano"},
    {0x00C000CAU, "PSa (MERGECOPY)"},
    {0x00C11B04U, "SPDSnaoxn"},
    {0x00C21884U, "SPDSonoxn"},
    {0x00C3006AU, "PSxn"},
    {0x00C40E04U, "SPDnoa"},
    {0x00C50664U, "SPDSxoxn"},
    {0x00C60708U, "SDPnax"},
    {0x00C707AAU, "PSDPoaxn"},
    {0x00C803A8U, "SDPoa"},
    {0x00C90184U, "SPDoxn"},
    {0x00CA0749U, "DPSDxax"},
    {0x00CB06E4U, "SPDSaoxn"},
    {0x00CC0020U, "S (SRCCOPY)"},
    {0x00CD0888U, "SDPono"},
    {0x00CE0B08U, "SDPnao"},
    {0x00CF0224U, "SPno"},
    {0x00D00E0AU, "PSDnoa"},
    {0x00D1066AU, "PSDPxoxn"},
    {0x00D20705U, "PDSnax"},
    {0x00D307A4U, "SPDSoaxn"},
    {0x00D41D78U, "SSPxPDxax"},
    {0x00D50CE9U, "DPSanan"},
    {0x00D616EAU, "PSDPSaoxx"},
    {0x00D70349U, "DPSxan"},
    {0x00D80745U, "PDSPxax"},
    {0x00D906E8U, "SDPSaoxn"},
    {0x00DA1CE9U, "DPSDanax"},
    {0x00DB0D75U, "SPxDSxan"},
    {0x00DC0B04U, "SPDnao"},
    {0x00DD0228U, "SDno"},
    {0x00DE0268U, "SDPxo"},
    {0x00DF08C8U, "SDPano"},
    {0x00E003A5U, "PDSoa"},
    {0x00E10185U, "PDSoxn"},
    {0x00E20746U, "DSPDxax"},
    {0x00E306EAU, "PSDPaoxn"},
    {0x00E40748U, "SDPSxax"},
    {0x00E506E5U, "PDSPaoxn"},
    {0x00E61CE8U, "SDPSanax"},
    {0x00E70D79U, "SPxPDxan"},
    {0x00E81D74U, "SSPxDSxax"},
    {0x00E95CE6U, "DSPDSanaxxn"},
    {0x00EA02E9U, "DPSao"},
    {0x00EB0849U, "DPSxno"},
    {0x00EC02E8U, "SDPao"},
    {0x00ED0848U, "SDPxno"},
    {0x00EE0086U, "DSo (SRCPAINT)"},
    {0x00EF0A08U, "SDPnoo"},
    {0x00F00021U, "P (PATCOPY)"},
    {0x00F10885U, "PDSono"},
    {0x00F20B05U, "PDSnao"},
    {0x00F3022AU, "PSno"},
    {0x00F40B0AU, "PSDnao"},
    {0x00F50225U, "PDno"},
    {0x00F60265U, "PDSxo"},
    {0x00F708C5U, "PDSano"},
    {0x00F802E5U, "PDSao"},
    {0x00F90845U, "PDSxno"},
    {0x00FA0089U, "DPo"},
    {0x00FB0A09U, "DPSnoo (PATPAINT)"},
    {0x00FC008AU, "PSo"},
    {0x00FD0A0AU, "PSDnoo"},
    {0x00FE02A9U, "DPSoo"},
    {0x00FF0062U, "1 (WHITENESS)"},
};

}  // namespace

// Needs no range check, because a BYTE cannot go past the 256 entries.
DWORD GetRop3Code(BYTE index) { return kRop3Table[index].code; }
// The pointer is to a string literal: it stays valid for the whole run and must be neither freed
// nor written to.
LPCSTR GetRop3Name(BYTE index) { return kRop3Table[index].name; }
// Flag bits above bit 23 stay in the result: 0x40CC0020 gives 0x40CC, which is not a table index.
// Use Rop3CodeToIndexByte where such bits may be set.
DWORD Rop3CodeToIndex(DWORD code) { return code >> 16; }
// The cast drops bits 24-31, so 0x40CC0020 and 0x00CC0020 both give 0xCC.
BYTE Rop3CodeToIndexByte(DWORD code) { return static_cast<BYTE>(code >> 16); }

// The high nibble holds the results for P = 1 and the low nibble those for P = 0, in the same
// order of S and D. The pattern matters exactly when they differ: 0xF0 uses it, 0xCC does not.
bool Rop3UsesPattern(BYTE index) { return (index >> 4) != (index & 0x0F); }

// Within each nibble the upper two bits are the results for S = 1 and the lower two those for S =
// 0. Both nibbles must be compared, since the source may matter for one pattern value only. 0xCC
// has 11 against 00 and uses the source; 0x5A is 01 01 10 10 and does not.
bool Rop3UsesSource(BYTE index) {
  return ((index >> 6) & 3) != ((index >> 4) & 3) || ((index >> 2) & 3) != (index & 3);
}

// Neighbouring bits differ only in D, so the shift lays each D = 1 result over its D = 0 partner.
// For 0xF0 both sides are 0x50, so the destination is not used; for 0xAA they are 0x55 and 0, so
// it is.
bool Rop3UsesDest(BYTE index) {
  // Bits 7, 5, 3, 1 against bits 6, 4, 2, 0.
  return ((index >> 1) & 0x55) != (index & 0x55);
}

// Gives the same answer as !Rop3UsesSource(index). Without the source the two halves of each
// nibble are equal, which leaves only the nibbles 0, 5, A and F, and four choices for each of two
// nibbles make the 16 cases.
bool Rop3IgnoresSource(BYTE index) {
  switch (index) {
    case 0x00:
    case 0x05:
    case 0x0A:
    case 0x0F:
    case 0x50:
    case 0x55:
    case 0x5A:
    case 0x5F:
    case 0xA0:
    case 0xA5:
    case 0xAA:
    case 0xAF:
    case 0xF0:
    case 0xF5:
    case 0xFA:
    case 0xFF:
      return true;
    default:
      return false;
  }
}

// An R2_ code less one is a four-bit truth table of pen and destination: the upper two bits are
// for pen 1, the lower two for pen 0. Since the source must not matter, each pair is written twice
// into its nibble, which is a multiplication by 5, and by 80 for the high nibble. R2_XORPEN (7)
// gives r = 6, then 1 * 80 + 2 * 5 = 0x5A, PATINVERT. The code must be 1-16: 17 would give 320,
// which the cast cuts to 0x40.
BYTE Rop2ToRop3Index(int rop2) {
  const BYTE r = static_cast<BYTE>(rop2 - 1);
  return static_cast<BYTE>((r / 4) * 80 + (r % 4) * 5);
}

// R2_NOP (11) maps to 0xAA and uses the destination; R2_COPYPEN (13) maps to 0xF0 and does not.
bool Rop2UsesDest(int rop2) { return Rop3UsesDest(Rop2ToRop3Index(rop2)); }

// The two reductions are chained: the destination step works on the index the pattern step leaves.
// With both flags set, 0x5A (DPx) first becomes 0xAA (D) and then 0xFF (WHITENESS), as 0 xor 1 is
// 1.
BYTE SimplifyRop3(BYTE index, int value, BOOL patternIsZero, BOOL destIsOne, int* out) {
  // Stays -1 unless the pattern step runs; a change made by the destination step alone is not
  // reported through `out`.
  int simplified = -1;
  if (patternIsZero && Rop3UsesPattern(index)) {
    // Copies the P = 0 results over the P = 1 half, so the new index no longer depends on the
    // pattern. The usage test above matters for `value`: without it, `out` would report a
    // replacement for operations that never read the pattern.
    index = static_cast<BYTE>((index & 0x0F) * 0x11);
    simplified = value;
  }
  // Tests the reduced index, not the one passed in: 0xA0 (DPa) with a zero pattern is already 0x00
  // here and has no destination left to fold.
  if (destIsOne && Rop3UsesDest(index)) {
    const BYTE odd = static_cast<BYTE>(index & 0xAA);
    // The odd bits are the D = 1 results; each is copied onto the D = 0 bit below it. 0x88
    // (SRCAND) becomes 0x88 | 0x44 = 0xCC, a plain SRCCOPY.
    index = static_cast<BYTE>(odd | (odd >> 1));
  }
  if (out) *out = simplified;
  return index;
}
