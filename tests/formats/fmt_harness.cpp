/*
 * Drives the format interpreter over in-memory items and records, so that tests can compare what
 * it did. Walk::run wraps the items of each call in a Cursor and passes them as a source, together
 * with callbacks for transfers, control stops and record ends. The callbacks reach the Walk
 * through their context pointer, add to its log and move the record position in its unit block,
 * which the interpreter shares. For input, read_records must come before run. decode_format stands
 * apart and turns compiled bytes into text.
 */
#include "fmt_harness.hpp"

#include <cstdio>

namespace tvkrmd::test {

using namespace rtl;

namespace {

// Position within one call's items; run makes a new one for each call. started separates "nothing
// taken yet" from "on item 0": following gives 0 in the first case and item + 1 after that.
struct Cursor {
    const TestCall *call = nullptr;
    bool last = false;
    size_t item = 0;  // index of the item whose parts are being taken
    size_t part = 0;  // next part of that item
    bool started = false;
};

bool part_pending(const Cursor &c) {
    return c.started && c.item < c.call->size() && c.part < (*c.call)[c.item].parts.size();
}

int32_t terminator(const Cursor &c) { return c.last ? kFmtListEnd : kFmtCallEnd; }

size_t following(const Cursor &c) { return c.started ? c.item + 1 : 0; }

// Items without parts are passed over: with part counts 2, 0, 1 the calls yield both parts of item
// 0, then the part of item 2, then the terminator. The cursor does not move at the end, so asking
// again gives the same answer.
status_t source_next(FmtItemSource *src, FmtPart *part, int32_t *what) {
    auto &c = *static_cast<Cursor *>(src->context);
    if (!part_pending(c)) {
        size_t i = following(c);
        while (i < c.call->size() && (*c.call)[i].parts.empty()) ++i;
        if (i >= c.call->size()) {
            *what = terminator(c);
            return kSuccess;
        }
        c.item = i;
        c.part = 0;
        c.started = true;
    }
    const TestPart &p = (*c.call)[c.item].parts[c.part++];
    // The address is that of the TestPart itself, not of a value; test_transfer casts it back to
    // reach the label and the input target.
    part->address = const_cast<TestPart *>(&p);
    part->type_code = p.type;
    part->length = p.length;
    *what = kFmtPartPending;
    return kSuccess;
}

// Looks without moving, and counts an empty item as a next item, unlike source_at_end, which looks
// past empties.
int32_t source_peek(FmtItemSource *src) {
    auto &c = *static_cast<Cursor *>(src->context);
    if (part_pending(c)) return kFmtPartPending;
    return following(c) < c.call->size() ? kFmtItemNext : terminator(c);
}

int32_t source_at_end(FmtItemSource *src) {
    auto &c = *static_cast<Cursor *>(src->context);
    if (part_pending(c)) return kFmtItemNext;
    for (size_t i = following(c); i < c.call->size(); ++i)
        if (!(*c.call)[i].parts.empty()) return kFmtItemNext;
    return terminator(c);
}

status_t source_skip_empty(FmtItemSource *src, int32_t *what) {
    auto &c = *static_cast<Cursor *>(src->context);
    if (part_pending(c)) {
        *what = kFmtItemNext;
        return kSuccess;
    }
    size_t i = following(c);
    while (i < c.call->size() && (*c.call)[i].parts.empty()) ++i;
    if (i < c.call->size()) {
        *what = kFmtItemNext;
        return kSuccess;
    }
    // Parks the cursor beyond the last item, so the skipped empties are not reported again. When a
    // non-empty item follows, the cursor stays put and source_next does the skipping.
    c.item = c.call->size();
    c.started = true;
    *what = terminator(c);
    return kSuccess;
}

// Code Fwd with w 8, d 3, e 0 and scale 2 gives "Fwd8.3.0p2"; a scale of 0 is left out.
std::string descriptor_text(const FmtState *fs) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s%d.%d.%d", code_name(fs->code), fs->w, fs->d, fs->e);
    std::string s = buf;
    if (fs->scale) s += "p" + std::to_string(fs->scale);
    return s;
}

status_t test_transfer(FmtState *fs, const FmtPart *part, void *context) {
    auto &walk = *static_cast<Walk *>(context);
    const auto &tp = *static_cast<const TestPart *>(part->address);
    Lub &lub = walk.lub;
    std::string entry = descriptor_text(fs);
    // The type is logged just when the interpreter passes another one than the item was given.
    if (part->type_code != tp.type) entry += " t" + std::to_string(part->type_code);
    if (walk.input) {
        int64_t avail = lub.rec_end - lub.rec_pos;
        // The field is cut at the record's end: with w 5 and 3 columns left, 3 are read, and under
        // padding the missing 2 are added to pad_overshoot.
        int64_t found = fs->w < avail ? fs->w : avail;
        std::string field(lub.rec_pos, static_cast<size_t>(found));
        entry += " @" + std::to_string(lub.rec_pos - lub.rec_start) + " '" + field + "'";
        if (lub.flags2 & f2::kPadThisStatement) lub.pad_overshoot += static_cast<uint32_t>(fs->w - found);
        if (tp.address) *static_cast<int32_t *>(tp.address) = std::atoi(field.c_str());
        lub.rec_pos += found;
        walk.log.push_back(entry);
        return kSuccess;
    }
    entry += ":" + tp.label;
    walk.log.push_back(entry);
    if (fs->code == fc::kQ) return kSuccess;
    if (lub.rec_pos + fs->w > lub.rec_end || fs->w < 0) return severe(66);
    std::string text = tp.label;
    bool overflow = static_cast<int32_t>(text.size()) > fs->w;
    if (overflow) text = std::string(static_cast<size_t>(fs->w), '*');
    std::memset(lub.rec_pos, ' ', static_cast<size_t>(fs->w));
    // Right-justifies the label: "abc" in width 5 lands after two blanks. An overflowing label has
    // become w asterisks by now, so the offset is 0.
    std::memcpy(lub.rec_pos + fs->w - text.size(), text.data(), text.size());
    lub.rec_pos += fs->w;
    // The mark only rises here, so moving back to an earlier column and writing there does not
    // shorten the record.
    if (lub.rec_pos - lub.rec_buf > walk.hwm) walk.hwm = lub.rec_pos - lub.rec_buf;
    lub.rec_hwm = static_cast<uint32_t>(walk.hwm);  // as the library's writers keep it
    return overflow ? error_status(63) : kSuccess;  // as output editing reports a field too narrow
}

status_t test_control(FmtState *fs, void *context) {
    auto &walk = *static_cast<Walk *>(context);
    Lub &lub = walk.lub;
    if (fs->code == fc::kDollar) {
        walk.log.push_back("$");
        return kSuccess;
    }
    walk.log.push_back("'" + std::string(fs->literal, static_cast<size_t>(fs->w)) + "'");
    if (walk.input) return kSuccess;
    if (lub.rec_pos + fs->w > lub.rec_end) return severe(66);
    std::memcpy(lub.rec_pos, fs->literal, static_cast<size_t>(fs->w));
    lub.rec_pos += fs->w;
    if (lub.rec_pos - lub.rec_buf > walk.hwm) walk.hwm = lub.rec_pos - lub.rec_buf;
    lub.rec_hwm = static_cast<uint32_t>(walk.hwm);  // as the library's writers keep it
    return kSuccess;
}

status_t test_next_record(FmtState *, FmtRecordCause cause, void *context) {
    auto &walk = *static_cast<Walk *>(context);
    walk.log.push_back(cause == kFmtRecordSlash ? "rec/" : "rec<");
    if (walk.input) {
        if (walk.next_input >= walk.input_records.size()) return severe(24);
        walk.load_record(walk.input_records[walk.next_input++]);
        return kSuccess;
    }
    walk.end_output_record();
    return kSuccess;
}

}  // namespace

std::string decode_format(const uint8_t *format) {
    std::string out;
    const uint8_t *p = format;
    // The bound ends the loop on bytes that hold no format end; the result then closes with a
    // marker.
    for (int guard = 0; guard < 100000; ++guard) {
        FmtOpcodeInfo info = fmt_opcode_info(p[0]);
        if (!out.empty()) out += ' ';
        if (info.layout == kLayoutLiteral) {
            uint16_t n;
            std::memcpy(&n, p + 2, 2);
            out += "'" + std::string(reinterpret_cast<const char *>(p + 4), n) + "'";
            p += fmt_literal_size(n);
            continue;
        }
        if (info.code == fc::kFormatStart || info.code == fc::kFormatEnd) {
            out += info.code == fc::kFormatStart ? "(" : ")";
            if (info.code == fc::kFormatEnd) return out;
            p += 12;
            continue;
        }
        // Everything else is read as a full element, with expression references behind it when
        // vfe_mask is set. Compact elements are not decoded.
        FmtFullElement el;
        std::memcpy(&el, p, sizeof el);
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s(%d,%d,%d,%d)", code_name(el.opcode), el.repeat, el.w, el.d, el.e);
        out += buf;
        p += el.vfe_mask ? kFmtVfeSize : kFmtFullSize;
    }
    return out + " <no end>";
}

Walk::Walk(uint32_t record_length, bool grows) {
    // Eight bytes more than the record: a length of 40 gives 48, of which the last 8 keep their X
    // fill.
    lub.buf_size = record_length + 8;
    lub.rec_buf = static_cast<char *>(std::malloc(lub.buf_size));
    std::memset(lub.rec_buf, 'X', lub.buf_size);  // outside the record: never touched
    lub.rec_start = lub.rec_pos = lub.rec_buf;
    lub.rec_end = lub.rec_buf + record_length;
    std::memset(lub.rec_buf, ' ', record_length);
    lub.unit_number = grows ? 10 : kUnitInternal;
    lub.stmt_code = grows ? kStmtWriteSeqFmt : kStmtWrite;
    lub.rec_type = grows ? kRecStreamLf : kRecFixed;
    lub.recl_bytes = record_length;
    lub.stmt_block = stmt_block;
    // The block points at this object's own lub, so a copied Walk would refer to the unit of
    // another.
    stmt_block[1] = reinterpret_cast<uintptr_t>(&lub);
}

Walk::~Walk() {
    for__fmt_end(&fs);
    std::free(lub.rec_buf);
}

void Walk::read_records(const std::vector<std::string> &recs, bool padded) {
    input = true;
    lub.stmt_code = kStmtRead;
    if (padded) lub.flags2 |= f2::kPadThisStatement | f2::kPadRecords;
    input_records = recs;
    next_input = 0;
    // The first record is loaded at once, so the first record end fetches the second one.
    if (!recs.empty()) load_record(recs[next_input++]);
}

void Walk::load_record(const std::string &text) {
    if (text.size() + 8 > lub.buf_size) {
        lub.buf_size = static_cast<uint32_t>(text.size() + 8);
        // The buffer may move here, so the record pointers are all set again below.
        lub.rec_buf = static_cast<char *>(std::realloc(lub.rec_buf, lub.buf_size));
    }
    std::memset(lub.rec_buf, 'X', lub.buf_size);
    std::memcpy(lub.rec_buf, text.data(), text.size());
    lub.rec_start = lub.rec_pos = lub.rec_buf;
    lub.rec_end = lub.rec_buf + text.size();
    lub.pad_overshoot = 0;
}

std::string Walk::current_record() const {
    int64_t start = lub.rec_start - lub.rec_buf;
    return hwm > start ? std::string(lub.rec_start, static_cast<size_t>(hwm - start)) : std::string();
}

void Walk::end_output_record() {
    records.push_back(current_record());
    std::memset(lub.rec_start, ' ', static_cast<size_t>(lub.rec_end - lub.rec_start));
    lub.rec_pos = lub.rec_start;
    hwm = 0;
    lub.rec_hwm = 0;
}

status_t Walk::run(uint8_t *format, const std::vector<TestCall> &calls, bool runtime_compiled) {
    for__fmt_begin(&fs, &lub, format, runtime_compiled);
    // Comes after for__fmt_begin, which sets up fs.
    if (input) fs.flags |= fmt::kBN;
    FmtOps ops{this, input, test_transfer, test_control, test_next_record};
    for (size_t i = 0; i < calls.size(); ++i) {
        Cursor cursor{&calls[i], i + 1 == calls.size()};
        FmtItemSource src{&cursor, source_next, source_peek, source_at_end, source_skip_empty};
        bool complete = false;
        ++calls_made;
        status_t s = for__fmt_xmit(&fs, &ops, &src, &complete);
        if (s != kSuccess) {
            // A failing call counts in calls_made but leaves completed false, and its unfinished
            // record stays out of records; current_record still gives it.
            for__fmt_end(&fs);
            return s;
        }
        if (complete) {
            completed = true;
            if (!input) end_output_record();
            for__fmt_end(&fs);
            return kSuccess;
        }
    }
    return kSuccess;
}

status_t Walk::run_text(const std::string &text, const std::vector<TestCall> &calls) {
    tvkrmd_format_text block{static_cast<int32_t>(text.size()), 0, text.data()};
    uint8_t *compiled = nullptr;
    status_t s = for__fmt_compile(&block, &compiled);
    // Returns before run has begun anything, so the destructor then ends an fs that is still all
    // zero.
    if (s != kSuccess) return s;
    return run(compiled, calls, true);  // the destructor's for__fmt_end releases it
}

}  // namespace tvkrmd::test
