// The console table: one shared file record per connected file or device
// name, shared by the FORMATTED units on it and reference-counted. 521
// buckets, each a doubly linked chain in ascending key order under its own
// bucket lock (taken while a unit lock is held, never the other way round).
// Also the implicit connection of a unit that a data-transfer statement
// uses before any OPEN.
#include <cstring>

#include "forrtl/connect.hpp"
#include "forrtl/lub_mgt.hpp"
#include "forrtl/open.hpp"
#include "forrtl/reentrancy.hpp"
#include "platform/platform.hpp"
#include "portlib/vm.hpp"
#include "tvkrmd/alloc.h"

namespace tvkrmd::rtl {
namespace {

bool named(const Lub *lub, const char *text) {
    size_t n = std::strlen(text);
    if (lub->file_name == nullptr || lub->file_name_len != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = lub->file_name[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != text[i]) return false;
    }
    return true;
}

// Units on the console share the record of "CONOUT$", whatever the name
// they were connected by.
void console_key(const Lub *lub, const char **key, uint32_t *length) {
    if ((lub->file_kind == 1 && named(lub, "CON")) ||
        (named(lub, "CONIN$") && platform::get_file_type(lub->os_handle) == platform::kFileTypeChar)) {
        *key = "CONOUT$";
        *length = 7;
        return;
    }
    *key = lub->file_name != nullptr ? lub->file_name : "";
    *length = lub->file_name_len;
}

// Orders keys as unsigned bytes, a shorter key before its extensions.
int compare_key(const char *a, uint32_t alen, const char *b) {
    uint32_t blen = uint32_t(std::strlen(b));
    uint32_t n = alen < blen ? alen : blen;
    int c = std::memcmp(a, b, n);
    if (c != 0) return c;
    return alen < blen ? -1 : alen > blen ? 1 : 0;
}

uint32_t little_endian_word(const char *p, uint32_t n) {
    uint32_t w = 0;
    for (uint32_t i = 0; i < n && i < 4; ++i) w |= uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return w;
}

}  // namespace

int for__console_hash(const char *key, uint32_t length) {
    uint32_t n = length;
    if (n > 16) {
        uint32_t skip = n - 16 < 8 ? n - 16 : 8;
        key += skip;
        n -= skip;
    }
    uint32_t h = little_endian_word(key, n);
    if (n >= 5)
        h ^= little_endian_word(key + n - 4, 4);
    else if (n < 4)
        h &= (1u << (8 * n)) - 1u;
    int32_t r = int32_t(h) % kConsoleBuckets;
    return r < 0 ? -r : r;
}

status_t for__console_attach(Lub *lub) {
    const char *key;
    uint32_t length;
    console_key(lub, &key, &length);
    int bucket = for__console_hash(key, length);
    Lock *lock = console_bucket_lock(bucket);
    status_t st = lock_take(lock, true);
    if (st != kSuccess) return st;

    SharedFile **head = console_chain(bucket);
    SharedFile *prev = nullptr;
    SharedFile *at = *head;
    int order = 1;
    while (at != nullptr && (order = compare_key(key, length, at->key)) > 0) {
        prev = at;
        at = at->next;
    }
    SharedFile *record = at;
    if (at == nullptr || order != 0) {
        record = nullptr;
        char *copy = nullptr;
        st = get_vm(sizeof(SharedFile), &record);
        if (st == kSuccess) st = get_vm(length + 1, &copy);
        if (st != kSuccess) {
            if (record != nullptr) for_deallocate(record);
            lock_release(lock, true);
            return st;
        }
        std::memset(record, 0, sizeof *record);
        std::memcpy(copy, key, length);
        copy[length] = '\0';
        record->key = copy;
        record->bucket = bucket;
        record->previous = prev;
        record->next = at;
        if (at != nullptr) at->previous = record;
        if (prev != nullptr)
            prev->next = record;
        else
            *head = record;
    }
    record->ref_count += 1;
    lub->console = record;
    lock_release(lock, true);
    return kSuccess;
}

status_t for__console_detach(Lub *lub) {
    SharedFile *record = lub->console;
    if (record == nullptr) return kSuccess;
    Lock *lock = console_bucket_lock(record->bucket);
    status_t st = lock_take(lock, true);
    if (st != kSuccess) return st;
    lub->console = nullptr;
    if (--record->ref_count > 0) {
        lock_release(lock, true);
        return kSuccess;
    }
    if (record->previous != nullptr)
        record->previous->next = record->next;
    else
        *console_chain(record->bucket) = record->next;
    if (record->next != nullptr) record->next->previous = record->previous;
    lock_release(lock, true);
    for_deallocate(record->key);
    for_deallocate(record);
    return kSuccess;
}

SharedFile **console_chain(int bucket) {
    static SharedFile *chains[kConsoleBuckets];
    return &chains[bucket];
}

// ------------------------------------------------- implicit connection --

status_t for__open_default(Lub *lub, Access access, OpenStatus status, Form form) {
    OpenRequest r{};
    r.access = access == Access::Direct ? 2 : 1;
    r.status = status == OpenStatus::Old ? 1 : 4;
    r.form = form == Form::Unformatted ? 2 : 1;
    r.implicit = 1;
    if (lub->flags1 & f1::kDefineFile) {
        r.maxrec = lub->max_records;
        r.recl = int32_t(lub->define_recl);
        r.assoc_type = lub->assoc_type;
        r.assoc_var = reinterpret_cast<uintptr_t>(lub->assoc_var);
    }
    return for__nt_open_proc(&r, lub);
}

}  // namespace tvkrmd::rtl
