// Names: path segments to long and short names, long-name entries, code page 437, UTF-8.
#include <cstring>

#include "lib/fat/fat_internal.h"

namespace fat {

namespace {

// Code page 437, bytes 0x80-0xFF.
constexpr WCHAR kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Where the 13 UTF-16 units of a long-name entry sit.
constexpr BYTE kLfnOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
// Twenty entries of 13 units hold 260 units.
constexpr UINT kMaxLfnEntries = 20;

bool is_sep(TCHAR c) { return c == '/' || c == '\\'; }

// Converts one name character to its short-name byte, noting what that costs.
BYTE short_char(WCHAR c, BYTE *cf, bool *upper, bool *lower) {
    if (c >= 0x80) {
        *cf |= NS_LFN;
        // The capital is looked up, not the letter itself: 0xE9 becomes 0xC9, which is byte 0x90,
        // while 0xE0 becomes 0xC0, which the code page lacks, and ends as '_' with NS_LOSS. Halves
        // of surrogate pairs have no byte either.
        BYTE b = (c >= 0xD800 && c <= 0xDFFF) ? 0 : uni2oem(wtoupper(c));
        if (!b) {
            *cf |= NS_LOSS;
            return '_';
        }
        return b;
    }
    // strchr would also match the terminator for c = 0, but create_name has already refused
    // control characters.
    if (strchr("+,;=[]", int(c))) {
        *cf |= NS_LOSS | NS_LFN;
        return '_';
    }
    if (c >= 'a' && c <= 'z') {
        *lower = true;
        return BYTE(c - 0x20);
    }
    if (c >= 'A' && c <= 'Z') *upper = true;
    return BYTE(c);
}

}  // namespace

// Maps one unit to one unit, so folding never changes a name's length and cmp_lfn can compare
// position by position. Characters outside the listed ranges come back unchanged.
WCHAR wtoupper(WCHAR c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? WCHAR(c - 0x20) : c;
    if (c < 0x100) {
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return WCHAR(c - 0x20);
        return c == 0xFF ? 0x178 : c;
    }
    if (c < 0x180) {  // Latin Extended-A: pairs, with two runs shifted by one
        // In these runs the capitals have odd codes, so 0x13A goes to 0x139; in the rest of the
        // block they are even, so 0x101 goes to 0x100.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : WCHAR(c - 1);
        // These have no partner next to them: 0x131, for one, would otherwise be turned into
        // 0x130.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F || c == 0x130 || c == 0x178) return c;
        return (c & 1) ? WCHAR(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return WCHAR(c - 0x20);
    // The final sigma shares its capital with 0x3C3, so both spellings of a name match.
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return WCHAR(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return WCHAR(c - 0x50);
    if (c >= 0xFF41 && c <= 0xFF5A) return WCHAR(c - 0x20);
    return c;
}

WCHAR oem2uni(BYTE c) { return c < 0x80 ? c : kCp437[c - 0x80]; }

// Returns 0 when the code page has no such character, which callers take as failure.
BYTE uni2oem(DWORD uc) {
    if (uc < 0x80) return BYTE(uc);
    for (UINT i = 0; i < 128; i++)
        if (kCp437[i] == uc) return BYTE(0x80 + i);
    return 0;
}

// Moves *p only on success. After 0xFFFFFFFF a caller has to stop, or it would read the same bytes
// again. A zero byte is decoded like any other and stepped over, so callers test for the end of
// the string first.
DWORD next_utf8(const TCHAR **p) {
    const BYTE *s = reinterpret_cast<const BYTE *>(*p);
    DWORD c = s[0];
    UINT n;
    DWORD min;
    if (c < 0x80) { *p += 1; return c; }
    if ((c & 0xE0) == 0xC0) { n = 1; c &= 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { n = 2; c &= 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { n = 3; c &= 0x07; min = 0x10000; }
    else return 0xFFFFFFFF;
    for (UINT i = 1; i <= n; i++) {
        // The terminating zero fails this test too, so a sequence cut off by the end of the string
        // is never read past it.
        if ((s[i] & 0xC0) != 0x80) return 0xFFFFFFFF;
        c = c << 6 | (s[i] & 0x3F);
    }
    // min rejects overlong forms: C0 AF would decode to 0x2F, a '/' that the separator test on raw
    // bytes had not seen.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFFFFFF;
    *p += n + 1;
    return c;
}

static UINT put_utf8(DWORD c, TCHAR *dst, UINT pos, UINT size) {
    BYTE b[4];
    UINT n;
    if (c < 0x80) { b[0] = BYTE(c); n = 1; }
    else if (c < 0x800) { b[0] = BYTE(0xC0 | c >> 6); b[1] = BYTE(0x80 | (c & 0x3F)); n = 2; }
    else if (c < 0x10000) { b[0] = BYTE(0xE0 | c >> 12); b[1] = BYTE(0x80 | ((c >> 6) & 0x3F)); b[2] = BYTE(0x80 | (c & 0x3F)); n = 3; }
    else { b[0] = BYTE(0xF0 | c >> 18); b[1] = BYTE(0x80 | ((c >> 12) & 0x3F)); b[2] = BYTE(0x80 | ((c >> 6) & 0x3F)); b[3] = BYTE(0x80 | (c & 0x3F)); n = 4; }
    // Counts one byte more than the character needs, so the caller can always add the terminator.
    // A character that does not fit is not written in part.
    if (pos + n + 1 > size) return 0;
    memcpy(dst + pos, b, n);
    return n;
}

UINT utf16_to_utf8(const WCHAR *src, UINT n, TCHAR *dst, UINT size) {
    if (!size) return 0;
    dst[0] = 0;  // a text that does not fit leaves an empty one
    UINT pos = 0;
    for (UINT i = 0; i < n; i++) {
        DWORD c = src[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = '?';  // a lone surrogate from the disk has no UTF-8 form
        }
        UINT k = put_utf8(c, dst, pos, size);
        if (!k) return dst[0] = 0, 0;
        pos += k;
    }
    dst[pos] = 0;  // put_utf8 kept room for it
    return pos;
}

UINT sfn_to_utf8(const BYTE *dir, bool apply_case, TCHAR *dst, UINT size) {
    if (!size) return 0;
    dst[0] = 0;
    UINT pos = 0;
    BYTE nt = apply_case ? dir[DIR_NTres] : 0;
    for (UINT i = 0; i < 11; i++) {
        BYTE c = dir[i];
        if (c == ' ') continue;
        // Spaces were skipped above, so the dot appears only if the extension has a first
        // character. The test leaves room for the dot and a terminator.
        if (i == 8) {
            if (pos + 2 > size) return dst[0] = 0, 0;
            dst[pos++] = '.';
        }
        if (i == 0 && c == 0x05) c = kDeleted;  // a name starting with 0xE5 is stored as 0x05
        // The two flags lower the body and the extension separately, and only for ASCII letters.
        if (c >= 'A' && c <= 'Z' && (nt & (i < 8 ? kNtLowerBody : kNtLowerExt))) c += 0x20;
        UINT k = put_utf8(oem2uni(c), dst, pos, size);
        if (!k) return dst[0] = 0, 0;
        pos += k;
    }
    dst[pos] = 0;
    return pos;
}

// Takes one segment off the path and leaves it in dp in two forms: the long name in lfn with its
// length, and the 11-byte short name in fn with flags on what the conversion lost. *path ends up
// at the next segment; a refused character leaves it unmoved.
FRESULT create_name(DIR *dp, const TCHAR **path) {
    const TCHAR *p = *path;
    WCHAR *lfn = dp->lfn;
    UINT di = 0;
    while (*p && !is_sep(*p)) {
        DWORD uc = next_utf8(&p);
        if (uc == 0xFFFFFFFF || uc < 0x20 || uc == 0x7F || (uc < 0x80 && strchr("\"*:<>?|", int(uc))))
            return FR_INVALID_NAME;
        // The reverse of the pairing in utf16_to_utf8: 0x1F600 - 0x10000 = 0xF600 gives D83D and
        // DE00. The limit on di keeps one unit free for the terminator.
        if (uc >= 0x10000) {
            if (di + 2 > FF_MAX_LFN) return FR_INVALID_NAME;
            uc -= 0x10000;
            lfn[di++] = WCHAR(0xD800 | uc >> 10);
            lfn[di++] = WCHAR(0xDC00 | (uc & 0x3FF));
        } else {
            if (di + 1 > FF_MAX_LFN) return FR_INVALID_NAME;
            lfn[di++] = WCHAR(uc);
        }
    }
    while (is_sep(*p)) p++;
    *path = p;
    // Separators have been skipped by now, so "a/" also counts as the last segment.
    BYTE cf = *p ? 0 : NS_LAST;
    BYTE *fn = dp->fn;
    memset(fn, ' ', 11);
    if ((di == 1 && lfn[0] == '.') || (di == 2 && lfn[0] == '.' && lfn[1] == '.')) {
        for (UINT i = 0; i < di; i++) fn[i] = '.';
        lfn[di] = 0;
        dp->lfn_len = 0;  // dot entries are matched by their short names only
        fn[NSFLAG] = cf | NS_DOT;
        return FR_OK;
    }
    while (di && (lfn[di - 1] == ' ' || lfn[di - 1] == '.')) di--;
    // Trailing dots and spaces are dropped, so a segment such as "..." has nothing left.
    if (!di) return FR_INVALID_NAME;
    lfn[di] = 0;
    dp->lfn_len = di;

    UINT si = 0;
    while (lfn[si] == ' ' || lfn[si] == '.') si++;
    if (si) cf |= NS_LOSS | NS_LFN;
    // The last dot splits body and extension; dot = di means there is none, and the extension loop
    // does not run. "a.b.txt" gives body AB and extension TXT, with the inner dot noted as a loss.
    // Leading dots are not considered, so ".profile" is all body.
    UINT dot = di;
    for (UINT i = di; i-- > si;)
        if (lfn[i] == '.') { dot = i; break; }
    bool up[2] = {false, false}, low[2] = {false, false};
    UINT n = 0;
    for (UINT i = si; i < dot; i++) {
        WCHAR c = lfn[i];
        if (c == ' ' || c == '.') { cf |= NS_LOSS | NS_LFN; continue; }
        if (n == 8) { cf |= NS_LOSS | NS_LFN; break; }
        fn[n++] = short_char(c, &cf, &up[0], &low[0]);
    }
    n = 0;
    for (UINT i = dot + 1; i < di; i++) {
        WCHAR c = lfn[i];
        if (c == ' ') { cf |= NS_LOSS | NS_LFN; continue; }
        if (n == 3) { cf |= NS_LOSS | NS_LFN; break; }
        fn[8 + n++] = short_char(c, &cf, &up[1], &low[1]);
    }
    if (fn[0] == ' ') {  // nothing usable before the extension
        fn[0] = '_';
        cf |= NS_LOSS | NS_LFN;
    }
    if (fn[0] == kDeleted) fn[0] = 0x05;
    // Flags can record case only for a whole half: "readme.TXT" gets by with NS_BODY, while
    // "Readme.TXT" needs a long name.
    if ((up[0] && low[0]) || (up[1] && low[1])) cf |= NS_LFN;
    if (!(cf & NS_LFN)) {
        if (low[0]) cf |= NS_BODY;
        if (low[1]) cf |= NS_EXT;
    }
    fn[NSFLAG] = cf;
    return FR_OK;
}

// Where a long-name entry's units start in the name; false for a malformed entry.
static bool lfn_start(const BYTE *dir, UINT *i) {
    // The mask strips the upper flag bits. Ordinals start at 1, so entry 2 holds the units from 13
    // on.
    UINT ord = dir[LDIR_Ord] & 0x3F;
    if (ord == 0 || ord > kMaxLfnEntries || ld_word(dir + DIR_FstClusLO) != 0) return false;
    *i = (ord - 1) * 13;
    return true;
}

// Compares the 13 units of one entry with the part of the name that belongs there, ignoring case,
// and stops after a matching terminator. A 13-unit name fills its entry without a terminator, so
// the final test is what keeps a 14-unit query with the same beginning from matching.
bool cmp_lfn(const WCHAR *lfn, UINT len, const BYTE *dir) {
    UINT i;
    if (!lfn_start(dir, &i)) return false;
    WCHAR wc = 1;
    for (UINT s = 0; s < 13 && wc; s++) {
        wc = ld_word(dir + kLfnOffsets[s]);
        // Past the end of the query a 0 is expected, so a longer name on disk differs here.
        WCHAR want = i < len ? lfn[i] : 0;
        if (wtoupper(wc) != wtoupper(want)) return false;
        i++;
    }
    // The last entry holds the end of the name: the query must end there too.
    return !((dir[LDIR_Ord] & kLastLfn) && wc && i < len);
}

// Puts the units of one entry at the place its ordinal gives, so a name is gathered over several
// calls on the same buffer.
bool pick_lfn(WCHAR *lfn, const BYTE *dir) {
    UINT i;
    if (!lfn_start(dir, &i)) return false;
    WCHAR wc = 1;
    for (UINT s = 0; s < 13 && wc; s++) {
        wc = ld_word(dir + kLfnOffsets[s]);
        if (i >= FF_MAX_LFN) {
            if (wc) return false;
            break;
        }
        lfn[i++] = wc;
    }
    // A last entry with all 13 units in use carries no terminator, so one is added.
    if ((dir[LDIR_Ord] & kLastLfn) && wc) {
        if (i > FF_MAX_LFN) return false;
        lfn[i] = 0;
    }
    return true;
}

void put_lfn(const WCHAR *lfn, UINT len, BYTE *dir, BYTE ord, BYTE sum) {
    memset(dir, 0, kEntrySize);
    dir[LDIR_Ord] = ord;
    dir[LDIR_Attr] = AM_LFN;
    dir[LDIR_Chksum] = sum;
    UINT i = UINT((ord & 0x3F) - 1) * 13;
    for (UINT s = 0; s < 13; s++, i++) {
        // Five units are followed by a single 0 and seven times 0xFFFF. If the length is a
        // multiple of 13, the last entry is full and has neither.
        WCHAR wc = i < len ? lfn[i] : i == len ? 0 : 0xFFFF;
        st_word(dir + kLfnOffsets[s], wc);
    }
}

BYTE sum_sfn(const BYTE *dir) {
    BYTE sum = 0;
    // Rotates the sum right by one bit before adding, so the order of the bytes matters: 0x01
    // becomes 0x80.
    for (UINT i = 0; i < 11; i++) sum = BYTE(((sum & 1) << 7) + (sum >> 1) + dir[i]);
    return sum;
}

void gen_numname(BYTE *dst, const BYTE *src, const WCHAR *lfn, UINT len, UINT seq) {
    memcpy(dst, src, 11);
    char tail[8];
    UINT keep;
    if (seq <= 4) {
        tail[0] = '~';
        tail[1] = char('0' + seq);
        tail[2] = 0;
        // Six characters and a two-character tail fill the body: LONGNAME becomes LONGNA~1.
        keep = 6;
    } else {
        // Past a few plain tails, a hash of the long name keeps the search short.
        DWORD h = 0;
        for (UINT i = 0; i < len; i++) h = (h * 31 + lfn[i]) & 0xFFFF;
        // The multiplier is odd, so successive seq values give different digits until 16 bits wrap
        // round. For the name "a" and seq 5: 0x1713 + 0x61 = 0x1774, tail "1774~1".
        h = (h + seq * 0x9E37) & 0xFFFF;
        static const char hex[] = "0123456789ABCDEF";
        for (UINT i = 0; i < 4; i++) tail[i] = hex[(h >> (12 - 4 * i)) & 0xF];
        tail[4] = '~';
        tail[5] = '1';
        tail[6] = 0;
        keep = 2;
    }
    UINT n = 0;
    while (n < keep && n < 8 && src[n] != ' ') n++;
    UINT tl = UINT(strlen(tail));
    // The tail directly follows a short body, as in AB~1, and spaces fill the rest; the extension
    // keeps the bytes copied from src.
    for (UINT i = 0; i < 8; i++) dst[i] = i < n ? src[i] : i < n + tl ? BYTE(tail[i - n]) : ' ';
}

}  // namespace fat
