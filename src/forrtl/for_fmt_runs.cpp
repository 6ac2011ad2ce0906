// The direct path of formatted statements (FmtOps::run): parts taken
// straight from the call's descriptor source and handed to the field
// routine, for as many uses of the descriptor as its repeat count and the
// call's items allow; and the two FmtOps tables that carry it.
#include "forrtl/fmt_field.hpp"

namespace tvkrmd::rtl {
namespace {

// Every run shares this loop: a conversion error is kept for the end of the
// statement, and the repeat is counted down as the general loop counts it.
template <class Field>
[[gnu::always_inline]] inline status_t run_uses(FmtState *fs, FmtItemSource *items, int32_t *what, Field field) {
    FmtDescSource *source = static_cast<FmtDescSource *>(items->context);
    for (;;) {
        FmtPart part;
        if (status_t st = for__fmt_desc_next(source, &part, what)) return st;
        if (*what != kFmtPartPending) return kSuccess;
        const status_t st = field(part);
        if (st == kStatusOutputConversion) fs->deferred_status = st;
        else if (st != kSuccess) return st;
        if (fs->repeat_left < 2) return kSuccess;
        --fs->repeat_left;
    }
}

template <status_t (*Transfer)(FmtState *, const FmtPart *, void *)>
status_t transfer_run(FmtState *fs, FmtItemSource *items, void *, int32_t *what) {
    return run_uses(fs, items, what, [fs](const FmtPart &part) { return Transfer(fs, &part, nullptr); });
}

// The field at rec_pos has the whole width w in the record, without a
// comma: fmt_cut_field would edit it in place.
bool whole_field(const Lub *lub, int32_t w) {
    return lub->rec_end - lub->rec_pos >= w && !fmt_has_comma(lub->rec_pos, static_cast<size_t>(w));
}

bool plain_real(const FmtPart &part) {
    return (part.type_code == kTypeReal8 && part.length >= 8) || (part.type_code == kTypeReal4 && part.length >= 4);
}

// READ's direct path. A real descriptor is prepared once for the run, and
// REAL*8 and REAL*4 fields that lie whole in the record go straight to the
// reader; every other field, and every other descriptor, is fmt_cut_field's.
status_t read_run(FmtState *fs, FmtItemSource *items, void *context, int32_t *what) {
    RealInputPlan plan;
    if (!for__real_input_plan(fs, &plan))
        return transfer_run<fmt_cut_field>(fs, items, context, what);
    Lub *lub = fs->lub;
    const int32_t w = fs->w;
    return run_uses(fs, items, what, [&](const FmtPart &part) {
        if (!plain_real(part) || !whole_field(lub, w)) return fmt_cut_field(fs, &part, nullptr);
        if (lub->flags2 & f2::kSizeActive) lub->size_count += static_cast<uint32_t>(w);
        const status_t st = for__edit_real_field(plan, lub->rec_pos, w, &part);
        lub->rec_pos += w;
        return st;
    });
}

// WRITE's direct path. A real descriptor is prepared once for the run, and
// REAL*8 and REAL*4 fields that fit the record go straight to the
// conversion; every other field, and every other descriptor, is
// fmt_put_field's.
status_t write_run(FmtState *fs, FmtItemSource *items, void *context, int32_t *what) {
    RealOutputPlan plan;
    if (!fmt_is_real_edit(fs->code) || !for__real_output_plan(fs, &plan))
        return transfer_run<fmt_put_field>(fs, items, context, what);
    Lub *lub = fs->lub;
    const int32_t w = plan.w;
    return run_uses(fs, items, what, [&](const FmtPart &part) {
        if (!plain_real(part) || w <= 0 || fs->beyond != 0 || lub->rec_end - lub->rec_pos < w)
            return fmt_put_field(fs, &part, nullptr);
        // What for__edit_output does: the field is placed also when it shows
        // asterisks.
        const status_t st = for__edit_real_output(plan, &part, lub->rec_pos);
        if (st == kSuccess || st == kStatusOutputConversion) {
            lub->rec_pos += w;
            fmt_note_high_water(lub);
        }
        return st;
    });
}

}  // namespace

constinit const FmtOps g_fmt_output_ops{nullptr, false, fmt_put_field, fmt_put_control, fmt_put_next_record,
                                        write_run};
constinit const FmtOps g_fmt_input_ops{nullptr, true, fmt_cut_field, fmt_get_control, fmt_get_next_record,
                                       read_run};

}  // namespace tvkrmd::rtl
