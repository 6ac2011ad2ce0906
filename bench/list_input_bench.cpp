// List-directed READ of 10^6 records of three INTEGER*4 and of three REAL*8
// values from a file, against a lower bound (the same file read into memory
// and parsed with std::from_chars) and, when gfortran is installed, against
// the same loop compiled with gfortran -O2. The best of several runs counts.
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tvkrmd/close.h"
#include "tvkrmd/io_list_input.h"
#include "tvkrmd/open.h"

namespace {

// Writes one text file of pseudo-random numbers for each type, then times three readers over that
// file: the library entries, a from_chars loop and a generated Fortran program. The first two add
// every value as a double in file order, and run compares the two sums for exact equality, so a
// misread value shows up and the parsing has a used result. Times are in nanoseconds per record,
// and the smallest of the repeats is printed.
constexpr int kLines = 1000000;
constexpr int kRepeats = 5;

// Collects the two parallel streams that an entry reads: descriptor bytes and 32-bit argument
// words. Take data() only after the last push, because growing a vector can move its storage.
struct Words {
    std::vector<signed char> desc;
    std::vector<uint32_t> args;
    // Splits a pointer into two words, low half first: 0x7F0012345678 becomes 0x12345678, then
    // 0x7F00. Widening to 64 bits keeps the shift by 32 defined where pointers have 32 bits. Only
    // the address is kept, so the object must outlive the stream.
    void address(const void *p) {
        const auto v = reinterpret_cast<uintptr_t>(p);
        args.push_back(static_cast<uint32_t>(v));
        args.push_back(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
    void end() {
        for (signed char b : {1, 0, 0, 0}) desc.push_back(b);
    }
};

std::string make_file(const char *path, bool reals) {
    std::mt19937_64 random(7);
    std::string text;
    char line[96];
    for (int i = 0; i < kLines; ++i) {
        if (reals) {
            std::uniform_real_distribution<double> d(-1e6, 1e6);
            // Seventeen significant digits identify a double uniquely, so two correct readers must
            // get identical values from this text.
            std::snprintf(line, sizeof line, "  %.17g  %.17g  %.17g\n", d(random), d(random), d(random));
        } else {
            std::uniform_int_distribution<int32_t> d(-1000000000, 1000000000);
            // The longest value, -1000000000, takes 11 characters, so width 12 leaves at least one
            // blank between neighbours.
            std::snprintf(line, sizeof line, "%12d%12d%12d\n", d(random), d(random), d(random));
        }
        text += line;
    }
    FILE *f = std::fopen(path, "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return text;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ns per record of READ (10, *) a, b, c over the whole file.
template <class T>
double ours(const char *path, int type, double *checksum) {
    uintptr_t sb[3] = {0, 0, 0};
    Words open;
    // Two keyword groups of four bytes. Each takes a length and an address from args, in the same
    // order: first the path, then the three characters of OLD.
    for (signed char b : {56, 4, 13, 0, 56, 4, 26, 0}) open.desc.push_back(b);
    open.args.push_back(static_cast<uint32_t>(std::strlen(path)));
    open.address(path);
    open.args.push_back(3);
    open.address("OLD");
    open.end();
    if (for_open(sb, 10, 1, open.desc.data(), open.args.data()) != 0) return -1;
    T v[3];
    Words read;
    // The loop variable is a reference, so the stream holds the addresses of v itself and one
    // stream serves every record.
    for (T &x : v) {
        read.desc.push_back(static_cast<signed char>(type));
        read.desc.push_back(3);
        read.address(&x);
    }
    read.end();
    const auto t0 = std::chrono::steady_clock::now();
    double sum = 0;
    for (int i = 0; i < kLines; ++i) {
        if (for_read_seq_lis(sb, 10, 1, read.desc.data(), read.args.data()) != 0) return -1;
        // The order of addition must match lower_bound, since adding doubles in another order can
        // round differently and break the equality test.
        for (const T &x : v) sum += static_cast<double>(x);
    }
    const double s = seconds_since(t0);
    Words close;
    close.end();
    for_close(sb, 10, 1, close.desc.data(), close.args.data());
    *checksum = sum;
    return s * 1e9 / kLines;
}

// ns per record of reading the file and parsing it with std::from_chars.
template <class T>
double lower_bound(const char *path, double *checksum) {
    // The clock starts before the file is opened and read here, whereas ours starts it after OPEN.
    const auto t0 = std::chrono::steady_clock::now();
    std::string text;
    FILE *f = std::fopen(path, "rb");
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    double sum = 0;
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
        // from_chars rejects leading blanks, so they are skipped before each value.
        for (int k = 0; k < 3; ++k) {
            while (*p == ' ') ++p;
            T v{};
            p = std::from_chars(p, end, v).ptr;
            sum += static_cast<double>(v);
        }
        // The condition itself steps past the newline, so the next record starts at its first
        // character.
        while (p < end && *p++ != '\n') {
        }
    }
    *checksum = sum;
    return seconds_since(t0) * 1e9 / kLines;
}

// The same loop compiled with gfortran -O2; 0 when gfortran is missing.
double gfortran_time(const char *dir, const char *path, bool reals) {
    const std::string source = std::string(dir) + "/list_input_gf.f90";
    const std::string program = std::string(dir) + "/list_input_gf";
    FILE *f = std::fopen(source.c_str(), "w");
    // The program times its own loop, which keeps process start and OPEN out of the figure. kLines
    // is both loop count and divisor.
    std::fprintf(f,
                 "program g\n  %s :: a, b, c\n  double precision :: s\n  integer :: i\n  integer(8) :: t0, t1, r\n"
                 "  open(10, file='%s', status='old')\n  s = 0\n  call system_clock(t0, r)\n"
                 "  do i = 1, %d\n    read(10, *) a, b, c\n    s = s + a + b + c\n  end do\n"
                 "  call system_clock(t1)\n  print *, dble(t1 - t0) / r * 1d9 / %d\nend program\n",
                 reals ? "double precision" : "integer", path, kLines, kLines);
    std::fclose(f);
    const std::string build = "/usr/bin/gfortran -O2 -o " + program + " " + source + " 2>/dev/null";
    if (std::system(build.c_str()) != 0) return 0;
    double best = 1e300;
    for (int r = 0; r < kRepeats; ++r) {
        FILE *out = popen(program.c_str(), "r");
        double ns = 0;
        if (out && std::fscanf(out, "%lf", &ns) == 1 && ns < best) best = ns;
        if (out) pclose(out);
    }
    return best;
}

template <class T>
void run(const char *dir, bool reals) {
    const std::string path = std::string(dir) + (reals ? "/list_input_reals.txt" : "/list_input_ints.txt");
    make_file(path.c_str(), reals);
    double best = 1e300, bound = 1e300, ours_sum = 0, bound_sum = 0;
    for (int r = 0; r < kRepeats; ++r) {
        const double t = ours<T>(path.c_str(), reals ? 48 : 9, &ours_sum);
        if (t < 0) {
            std::printf("READ failed\n");
            return;
        }
        best = std::min(best, t);
        bound = std::min(bound, lower_bound<T>(path.c_str(), &bound_sum));
    }
    const double gf = gfortran_time(dir, path.c_str(), reals);
    // The first factor is our time over the bound, so 300 against 100 prints x3.00; the gfortran
    // factor has our time as divisor.
    std::printf("%-25s %7.1f ns/record  from_chars bound %7.1f (x%.2f)",
                reals ? "3 x REAL*8 per record" : "3 x INTEGER*4 per record", best, bound, best / bound);
    if (gf > 0) std::printf("  gfortran -O2 %7.1f (x%.2f faster)", gf, gf / best);
    std::printf("%s\n", ours_sum == bound_sum ? "" : "  CHECKSUM MISMATCH");
    std::remove(path.c_str());
}

}  // namespace

int main() {
    const char *dir = std::getenv("TMPDIR");
    if (!dir) dir = "/tmp";
    std::printf("%d records per case, best of %d runs\n", kLines, kRepeats);
    run<int32_t>(dir, false);
    run<double>(dir, true);
    return 0;
}
