// unftool: reads unformatted Fortran data files of this and other machines.
// Lists the records of a file (record type detected or given), dumps the
// values of one record in a chosen type and source format, and converts a
// whole file from one format to another. A damaged file is reported with
// the record number and offset, and the exit code is 2.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tvkrmd/cvt_float.h"

namespace {

// Printed on stdout by --help and on stderr by usage(), after the reason. Format and type names
// are listed by hand, so a new row in kFormats or a new type in parse() needs a matching edit
// here.
const char kHelp[] =
    "usage: unftool list    [--type T] FILE\n"
    "       unftool dump    [--type T] --record N --as F FILE\n"
    "       unftool convert [--type T] --as F --to G IN OUT\n"
    "\n"
    "  list     prints each record's number, file offset and data length\n"
    "  dump     prints the values of record N read as format F\n"
    "  convert  rewrites every record, its values read as F and written as G,\n"
    "           in the record type of G's byte order (variable or variable-be)\n"
    "\n"
    "record types T: auto (default), variable, variable-be, segmented, blocked\n"
    "formats F, G: i1 i2 i4 i8 (little-endian), i2be i4be i8be,\n"
    "  r4 r8 (IEEE little-endian), r4be r8be, zepf zepd zepg (ZEP F/D/G),\n"
    "  ibm4 ibm8 (IBM short/long), cray (Cray single, 8 bytes)\n"
    "\n"
    "A damaged file (a length prefix that disagrees with its suffix, a record\n"
    "beyond the end of the file, an impossible segment or block code) is\n"
    "reported with its record number and offset; the exit code is then 2.\n";

// One logical record with its framing removed. For segmented and blocked files, data is the joined
// payload of all its pieces, so its length can be smaller than the space the record takes in the
// file.
struct Record {
    size_t offset;  // of the record's first framing byte
    std::string data;
};

// Filled by the parsers when they return false. Record numbers count from 1; record 0 means the
// failure concerns the file as a whole. The offset is that of the piece being read, which in a
// record of several segments or blocks can lie past the record's start.
struct Failure {
    bool failed = false;
    size_t record = 0, offset = 0;
    std::string what;
};

// Builds an unsigned number from n bytes, at most 4, without depending on the host's byte order.
// The bytes 01 02 give 258 when big and 513 otherwise. The caller must have checked that at + n
// lies within f.
uint32_t load(const std::string &f, size_t at, int n, bool big) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        // The cast keeps a byte of 0x80 or more from being sign-extended, which would set all the
        // higher bits of v.
        const uint32_t b = static_cast<unsigned char>(f[at + i]);
        v |= b << (8 * (big ? n - 1 - i : i));
    }
    return v;
}

// Each record is a 4-byte length, the data, and the same length again. On failure, out keeps the
// records read before the damage, and their count yields the failing record's number. An empty
// file succeeds with no records.
bool parse_variable(const std::string &f, bool big, std::vector<Record> &out, Failure &fail) {
    size_t at = 0;
    while (at < f.size()) {
        const size_t number = out.size() + 1;
        auto bad = [&](const char *what) {
            fail = {true, number, at, what};
            return false;
        };
        if (f.size() - at < 4) return bad("truncated length word");
        const uint32_t n = load(f, at, 4, big);
        // The sum is made in 64 bits so that a huge length cannot wrap round and pass. The 8
        // covers both length words: with 16 bytes left, a length of 8 is the largest accepted.
        // This must come before the suffix is loaded, since the suffix's position depends on n.
        if (n > 0x7FFFFFFFu || f.size() - at < 8 + uint64_t(n)) return bad("record length beyond the end of the file");
        if (load(f, at + 4 + n, 4, big) != n) return bad("length prefix disagrees with its suffix");
        out.push_back({at, f.substr(at + 4, n)});
        at += 8 + size_t(n);
    }
    return true;
}

// Joins segments into records. A segment is a 2-byte little-endian count, a 2-byte control word
// and data; the control word is 1 for the first segment, 0 for a middle one, 2 for the last and 3
// for a record held in a single segment.
bool parse_segmented(const std::string &f, std::vector<Record> &out, Failure &fail) {
    size_t at = 0;
    while (at < f.size()) {
        Record r{at, {}};
        const size_t number = out.size() + 1;
        for (bool first = true;; first = false) {
            auto bad = [&](const char *what) {
                fail = {true, number, at, what};
                return false;
            };
            if (f.size() - at < 4) return bad("truncated segment");
            const uint32_t n = load(f, at, 2, false);
            // The count includes the control word but not itself, so it is at least 2. A count of
            // 6 means 4 data bytes and a step of 8 to the next segment.
            if (n < 2 || f.size() - at - 2 < n) return bad("segment length beyond the end of the file");
            const uint32_t control = load(f, at + 2, 2, false);
            const bool says_first = control == 1 || control == 3;
            // A starting code inside an open record, or a continuing code where a record should
            // begin, means that the segments are out of step.
            if (first != says_first || control > 3) return bad("impossible segment code");
            r.data += f.substr(at + 4, n - 2);
            // An odd count is followed by one padding byte, which keeps segments on even offsets:
            // a count of 7 moves on by 10, not 9.
            at += 2 + n + (n & 1);
            if (control == 2 || control == 3) break;
        }
        out.push_back(r);
    }
    return true;
}

// After the leading K, records are made of blocks with a length byte on both sides. A record of
// 300 bytes is two 0x81 blocks of 128 bytes and a final block of 44.
bool parse_blocked(const std::string &f, std::vector<Record> &out, Failure &fail) {
    if (f.empty() || f[0] != 'K') {
        fail = {true, 0, 0, "the file does not begin with K"};
        return false;
    }
    size_t at = 1;
    // Where a record would begin, 0x82 ends the list, and so does the plain end of the file.
    // Inside a continued record 0x82 is an error instead, as the check on lead shows.
    while (at < f.size() && static_cast<unsigned char>(f[at]) != 0x82) {
        Record r{at, {}};
        const size_t number = out.size() + 1;
        for (;;) {
            auto bad = [&](const char *what) {
                fail = {true, number, at, what};
                return false;
            };
            const unsigned lead = static_cast<unsigned char>(f[at]);
            if (lead > 0x81) return bad("impossible block length byte");
            // 0x81 stands for 128 bytes with more to follow, whereas 0x80 is 128 bytes that end
            // the record. The two differ only in whether the loop goes on.
            const size_t n = lead == 0x81 ? 128 : lead;
            if (f.size() - at < n + 2) return bad("truncated block");
            if (static_cast<unsigned char>(f[at + 1 + n]) != lead) return bad("block trailer disagrees with its leader");
            r.data += f.substr(at + 1, n);
            at += n + 2;
            if (lead != 0x81) break;
            // A continued block promises another one, and the next pass reads f[at] at once, so
            // the end of the file has to be caught here.
            if (at >= f.size()) return bad("truncated block");
        }
        out.push_back(r);
    }
    return true;
}

// Tries each layout on the whole file and takes the first that parses without error. The order
// matters: an empty file satisfies the first attempt and counts as variable. Prefix and suffix
// must agree throughout, so a wrong byte order usually fails early: 08 00 00 00 is 8 in one order
// and 134217728 in the other.
std::string detect(const std::string &f) {
    if (!f.empty() && f[0] == 'K') return "blocked";
    std::vector<Record> r;
    Failure fail;
    if (parse_variable(f, false, r, fail)) return "variable";
    // A failed attempt leaves its records behind, and the next parser would number its own from
    // there.
    r.clear();
    if (parse_variable(f, true, r, fail)) return "variable-be";
    r.clear();
    if (parse_segmented(f, r, fail)) return "segmented";
    return "variable";  // report the damage as a VARIABLE file
}

// Replaces "auto" in the caller's type with the detected name, which main then prints in the
// listing or the error message. A detected file is therefore parsed twice.
bool parse(const std::string &f, std::string &type, std::vector<Record> &out, Failure &fail) {
    if (type == "auto") type = detect(f);
    if (type == "variable") return parse_variable(f, false, out, fail);
    if (type == "variable-be") return parse_variable(f, true, out, fail);
    if (type == "segmented") return parse_segmented(f, out, fail);
    if (type == "blocked") return parse_blocked(f, out, fail);
    fail = {true, 0, 0, "unknown record type " + type};
    return false;
}

// A value format: its size, and how to turn one value into a double (and back).
struct Format {
    const char *name;
    int size;
    bool integer;
    bool big;
    // Called as (source, 0, destination). When null, the bytes are already an integer or an IEEE
    // value and only their order may need changing.
    uint32_t (*to_ieee)(const void *, uint32_t, void *);    // null: IEEE
    uint32_t (*from_ieee)(const void *, uint32_t, void *);
    // Tells decode and encode whether to pass a float or a double through the IEEE side; it has no
    // effect on integer formats.
    bool single;  // the IEEE side is a REAL*4
};

const Format kFormats[] = {
    {"i1", 1, true, false, nullptr, nullptr, false},
    {"i2", 2, true, false, nullptr, nullptr, false},
    {"i4", 4, true, false, nullptr, nullptr, false},
    {"i8", 8, true, false, nullptr, nullptr, false},
    {"i2be", 2, true, true, nullptr, nullptr, false},
    {"i4be", 4, true, true, nullptr, nullptr, false},
    {"i8be", 8, true, true, nullptr, nullptr, false},
    {"r4", 4, false, false, nullptr, nullptr, true},
    {"r8", 8, false, false, nullptr, nullptr, false},
    {"r4be", 4, false, true, nullptr, nullptr, true},
    {"r8be", 8, false, true, nullptr, nullptr, false},
    {"zepf", 4, false, false, cvt_zep_f_to_ieee_single, cvt_ieee_single_to_zep_f, true},
    {"zepd", 8, false, false, cvt_zep_d_to_ieee_double, cvt_ieee_double_to_zep_d, false},
    {"zepg", 8, false, false, cvt_zep_g_to_ieee_double, cvt_ieee_double_to_zep_g, false},
    {"ibm4", 4, false, false, cvt_ibm_short_to_ieee_single, cvt_ieee_single_to_ibm_short, true},
    {"ibm8", 8, false, false, cvt_ibm_long_to_ieee_double, cvt_ieee_double_to_ibm_long, false},
    {"cray", 8, false, false, cvt_cray_to_ieee_double, cvt_ieee_double_to_cray, false},
};

// Returns null for an unknown name, including the empty one left when --as or --to was not given.
const Format *find_format(const std::string &name) {
    for (const Format &f : kFormats)
        if (name == f.name) return &f;
    return nullptr;
}

// The same reversal serves both directions, from file to host and back, and assumes a
// little-endian host. The two buffers must not overlap, because a reversed copy would read bytes
// it had already overwritten.
void ordered(const char *in, char *out, int n, bool big) {
    for (int i = 0; i < n; ++i) out[i] = in[big ? n - 1 - i : i];
}

// One value as an integer or a double.
struct Value {
    // Selects which of i and d is meaningful. Integers stay apart from doubles because an i8 above
    // 2 to the power 53 may not fit a double exactly.
    bool integer;
    int64_t i;
    double d;
};

// Reads f.size bytes at the given place, brings them to host integer or IEEE form in a local
// buffer, then widens them to int64_t or double. The caller guarantees that a full value is there.
Value decode(const Format &f, const char *at) {
    char b[8] = {};
    if (f.to_ieee) {
        char ieee[8] = {};
        f.to_ieee(at, 0, ieee);
        std::memcpy(b, ieee, 8);
    } else {
        ordered(at, b, f.size, f.big);
    }
    Value v{f.integer, 0, 0};
    if (f.integer) {
        int64_t x = 0;
        std::memcpy(&x, b, size_t(f.size));
        // Moves the value's sign bit to the top and back down to extend it. For i1 the shift is
        // 56, so the byte 0xFF, first read as 255, becomes -1. An i8 needs no shift.
        const int shift = 64 - 8 * f.size;
        v.i = shift ? (x << shift) >> shift : x;
    } else if (f.single) {
        float x;
        std::memcpy(&x, b, 4);
        v.d = x;
    } else {
        std::memcpy(&v.d, b, 8);
    }
    return v;
}

// The inverse of decode: narrows the value to the target's kind, then writes f.size bytes at the
// given place.
void encode(const Format &f, const Value &v, char *at) {
    char b[8] = {};
    if (f.integer) {
        // A real value loses its fraction towards zero, so 2.9 becomes 2 and -2.9 becomes -2.
        const int64_t x = v.integer ? v.i : int64_t(v.d);
        std::memcpy(b, &x, 8);
    } else if (f.single) {
        const float x = v.integer ? float(v.i) : float(v.d);
        std::memcpy(b, &x, 4);
    } else {
        const double x = v.integer ? double(v.i) : v.d;
        std::memcpy(b, &x, 8);
    }
    if (f.from_ieee)
        f.from_ieee(b, 0, at);
    else
        ordered(b, at, f.size, f.big);
}

// Appends to out and returns false only when the file cannot be opened. Binary mode matters, since
// text translation on some platforms would alter bytes and shift the offsets.
bool read_whole(const std::string &path, std::string &out) {
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, fp)) > 0) out.append(chunk, n);
    std::fclose(fp);
    return true;
}

// Returns 1 so that main can return its result directly, keeping 2 for problems found in the data.
int usage(const char *why) {
    std::fprintf(stderr, "unftool: %s\n\n%s", why, kHelp);
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string command, type = "auto", as, to;
    long record = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and advances i past it. With none left it yields an empty
        // string, which atol turns into 0, a record number that dump refuses.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "--type") type = value();
        else if (a == "--as") as = value();
        else if (a == "--to") to = value();
        else if (a == "--record") record = std::atol(value().c_str());
        else if (command.empty()) command = a;
        else files.push_back(a);
    }
    if (command.empty()) return usage("no command");
    const size_t wanted_files = command == "convert" ? 2 : 1;
    if (files.size() != wanted_files) return usage("wrong number of files");
    std::string content;
    if (!read_whole(files[0], content)) {
        std::fprintf(stderr, "unftool: %s: cannot be read\n", files[0].c_str());
        return 1;
    }
    std::vector<Record> records;
    Failure fail;
    // The whole file is parsed before any command runs, so damage late in the file also stops a
    // listing or a dump of an earlier record.
    if (!parse(content, type, records, fail)) {
        std::fprintf(stderr, "unftool: %s: damaged %s file: record %zu at offset %zu: %s\n", files[0].c_str(),
                     type.c_str(), fail.record, fail.offset, fail.what.c_str());
        return 2;
    }
    if (command == "list") {
        std::printf("record type: %s\n%8s %12s %12s\n", type.c_str(), "record", "offset", "length");
        for (size_t i = 0; i < records.size(); ++i)
            std::printf("%8zu %12zu %12zu\n", i + 1, records[i].offset, records[i].data.size());
        return 0;
    }
    const Format *from = find_format(as);
    if (!from) return usage("--as names no format");
    if (command == "dump") {
        if (record < 1 || size_t(record) > records.size()) return usage("--record is not a record of the file");
        const std::string &d = records[size_t(record - 1)].data;
        // Stops before an incomplete last value. A record of 10 bytes read as r4 prints two values
        // and reports 2 bytes left over.
        for (size_t at = 0; at + size_t(from->size) <= d.size(); at += size_t(from->size)) {
            const Value v = decode(*from, d.data() + at);
            if (v.integer)
                std::printf("%lld\n", static_cast<long long>(v.i));
            else
                std::printf("%.17g\n", v.d);
        }
        if (d.size() % size_t(from->size)) std::printf("(%zu bytes left over)\n", d.size() % size_t(from->size));
        return 0;
    }
    if (command != "convert") return usage("unknown command");
    const Format *into = find_format(to);
    // Values are replaced in place within the record, so both formats must have the same width: r4
    // to ibm4 is possible, r4 to r8 is not.
    if (!into || into->size != from->size) return usage("--to names no format of the same size as --as");
    // Opening truncates the output. The input is completely in memory by now, so both names may
    // refer to the same file.
    FILE *out = std::fopen(files[1].c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "unftool: %s: cannot be written\n", files[1].c_str());
        return 1;
    }
    for (size_t r = 0; r < records.size(); ++r) {
        std::string d = records[r].data;
        if (d.size() % size_t(from->size)) {
            std::fprintf(stderr, "unftool: %s: record %zu at offset %zu: length %zu is no multiple of %d\n",
                         files[0].c_str(), r + 1, records[r].offset, d.size(), from->size);
            std::fclose(out);
            return 2;
        }
        // decode returns its result by value before encode writes, so source and target can be the
        // same bytes.
        for (size_t at = 0; at < d.size(); at += size_t(from->size)) encode(*into, decode(*from, &d[at]), &d[at]);
        char len[4];
        const uint32_t n = uint32_t(d.size());
        char le[4];
        std::memcpy(le, &n, 4);
        // Record lengths follow the byte order of the target format: 8 data bytes are framed by 00
        // 00 00 08 for r8be and by 08 00 00 00 for r8. Formats not marked big, such as ibm8 and
        // cray, get little-endian lengths.
        ordered(le, len, 4, into->big);
        std::fwrite(len, 1, 4, out);
        std::fwrite(d.data(), 1, d.size(), out);
        std::fwrite(len, 1, 4, out);
    }
    // fclose writes out what is still buffered, so a full disk may show up only here.
    return std::fclose(out) == 0 ? 0 : 1;
}
