// Maps (entries in insertion order, searched one by one or through a hash index) and the set
// core (open addressing, linear probing).

#include "py/map.h"

#include <cstring>

#include "py/misc.h"
#include "py/objstr.h"
#include "py/objtype.h"
#include "py/state.h"

namespace {

constinit const uint16_t hash_allocation_sizes[] = {
    0,   2,   4,   6,   8,    10,   12,   17,   23,   29,   37,   47,    59,    73,    97,    127,   167,
    223, 293, 389, 521, 691,  919,  1223, 1627, 2161, 3229, 4831, 7243, 10861, 16273, 24407, 36607, 54907,
};

inline uint8_t &cache_entry(kt_obj_t key) { return KT_STATE_VM(map_lookup_cache)[(key >> 2) & 127]; }

// A namespace whose keys change, or whose table moves, makes the remembered lookups stale.
inline void keys_changed(const kt_map_t *map) {
    if (map->is_namespace) {
        ++KT_STATE_VM(namespace_epoch);
    }
}

inline size_t key_hash(kt_obj_t key) {
    if (kt_obj_is_qstr(key)) {
        return qstr_hash(kt_obj_qstr_value(key));
    }
    return (size_t)kt_obj_small_int_value(kt_obj_hash(key));
}

// Text hashes have one byte (1-255), as interned strings store them. A table of more than 256
// slots would put all its text keys in the first 256 and probe one long run, so there a text key
// takes a full-width hash of its bytes instead. Equal texts agree whichever object holds them:
// an interned string, a str or bytes object, or the text inside an instance of a subclass that
// hashes as its text. small is the key's ordinary hash.
constexpr size_t byte_hashes = 256;

size_t table_hash_of_text(kt_obj_t key, size_t small, size_t slots);

inline size_t table_hash(kt_obj_t key, size_t small, size_t slots) {
    if (slots <= byte_hashes || small >= byte_hashes) {
        return small;
    }
    return table_hash_of_text(key, small, slots);
}

size_t table_hash_of_text(kt_obj_t key, size_t small, size_t slots) {
    kt_obj_t text = key;
    if (!kt_obj_is_str_or_bytes(text)) {
        if (!kt_obj_is_obj(key) || !kt_obj_is_instance_type(kt_obj_get_type(key))) {
            return small;
        }
        text = kt_str_native(key);
        if (text == key || !kt_obj_is_str_or_bytes(text) || kt_obj_str_get_hash(text) != small) {
            return small;
        }
    }
    size_t len;
    const uint8_t *data = (const uint8_t *)kt_obj_str_get_data_no_check(text, &len);
    uint32_t h = 2166136261u; // FNV-1a
    for (size_t i = 0; i < len; ++i) {
        h = (h ^ data[i]) * 16777619u;
    }
    return h;
}

// Marks set slot pos free after a removal: empty when the next slot is empty (probe chains end
// there), else deleted.
inline kt_obj_t vacated_marker(kt_obj_t next_key) { return next_key == KT_OBJ_NULL ? KT_OBJ_NULL : KT_OBJ_SENTINEL; }

inline bool is_live(kt_obj_t key) { return key != KT_OBJ_NULL && key != KT_OBJ_SENTINEL; }

inline const kt_obj_str_t *as_exact_str(kt_obj_t o) {
    return kt_obj_is_exact_type(o, &kt_type_str) ? (const kt_obj_str_t *)KT_OBJ_TO_PTR(o) : nullptr;
}

// Whether two different words might be equal keys. Small ints, or interned strings (each text is
// interned once), are equal only as the same word, and str objects whose hashes are known and
// differ are different texts: no comparison needs to run for them.
inline bool may_be_equal(kt_obj_t a, kt_obj_t b) {
    if (kt_obj_is_small_int(a)) {
        return !kt_obj_is_small_int(b);
    }
    if (kt_obj_is_qstr(a)) {
        return !kt_obj_is_qstr(b);
    }
    const kt_obj_str_t *sa = as_exact_str(a);
    const kt_obj_str_t *sb = sa == nullptr ? nullptr : as_exact_str(b);
    return sb == nullptr || sa->hash == 0 || sb->hash == 0 || sa->hash == sb->hash;
}

kt_map_elem_t *store_new(kt_map_t *map, kt_map_elem_t *slot, kt_obj_t key) {
    keys_changed(map);
    slot->key = key;
    slot->value = KT_OBJ_NULL;
    ++map->used;
    if (!kt_obj_is_qstr(key)) {
        map->all_keys_are_qstrs = 0;
    }
    return slot;
}

// Maps of up to 10 entries have no index: scanning them costs about what hashing and probing
// would, and they take no more memory than their entries. Maps whose keys are all interned
// (attributes, namespaces, keyword arguments) are scanned by comparing words, so they stay
// without an index up to 17 entries.
constexpr size_t linear_max = 10;
constexpr size_t linear_interned_max = 17;

// An indexed map's allocation holds its alloc entries, then this header, then the index: one
// slot per entry and half or a third as many again (so probe runs stay short), each 0 (empty) or
// an entry number plus one. A removed entry stays as a deleted one until the map is rebuilt;
// entries are appended at filled. Each insertion takes an index slot, and the map is rebuilt
// when they run out.
struct index_header {
    uint32_t filled;     // entries [0, filled) are live or deleted, the rest are empty
    uint32_t index_used; // non-empty index slots
    uint32_t slots;      // index slots
};

inline size_t index_width(size_t alloc) { return alloc < 0xFF ? 1 : alloc < 0xFFFF ? 2 : 4; }
inline size_t index_slots(size_t alloc) { return alloc + (index_width(alloc) == 1 ? alloc / 2 : alloc / 3) + 1; }

size_t table_bytes(size_t alloc, bool linear) {
    // Each entry costs at most 8 bytes and 4 index bytes and a third: refuse what cannot fit.
    if (alloc > (SIZE_MAX - sizeof(index_header) - 8) / 16) {
        m_malloc_fail(SIZE_MAX);
    }
    size_t bytes = alloc * sizeof(kt_map_elem_t);
    if (!linear) {
        bytes += sizeof(index_header) + index_slots(alloc) * index_width(alloc);
    }
    return bytes;
}

inline index_header *header_of(const kt_map_t *map) { return (index_header *)(map->table + map->alloc); }

// The home slot of a hash among n: the multiply spreads small ints and one-byte text hashes over
// the whole word, and the multiply-shift maps that onto n slots without a division.
inline size_t home_slot(size_t hash, size_t n) {
    uint32_t spread = (uint32_t)hash * 0x9E3779B1u;
    return (size_t)(((uint64_t)spread * n) >> 32);
}

// Comparisons and hashes may run Python code that changes the very map being searched; a search
// that notices starts again rather than keep pointers into a freed or rearranged table.
enum class step { done, grow, again };

// The entry of key among the first used entries by word comparison only, or used.
inline size_t scan_words(const kt_map_elem_t *table, size_t used, kt_obj_t key) {
    size_t i = 0;
    while (i < used && table[i].key != key) {
        ++i;
    }
    return i;
}

step linear_lookup(kt_map_t *map, kt_obj_t key, kt_map_lookup_kind_t kind, bool compare_only_ptrs,
                   kt_map_elem_t **found) {
    kt_map_elem_t *table = map->table;
    size_t used = map->used;
    size_t i = compare_only_ptrs ? scan_words(table, used, key) : 0;
    for (; !compare_only_ptrs && i < used; ++i) {
        kt_obj_t k = table[i].key;
        if (k == key) {
            break;
        }
        if (!may_be_equal(k, key)) {
            continue;
        }
        bool equal = kt_obj_equal(k, key);
        if (map->table != table || map->used != used || table[i].key != k) {
            return step::again; // the comparison ran code that changed this map
        }
        if (equal) {
            break;
        }
    }
    if (i < used) {
        kt_map_elem_t *e = &table[i];
        if (kind == KT_MAP_LOOKUP_REMOVE_IF_FOUND) {
            keys_changed(map);
            kt_obj_t value = e->value;
            --map->used;
            std::memmove(e, e + 1, (map->used - i) * sizeof(kt_map_elem_t));
            e = &table[map->used];
            e->key = KT_OBJ_NULL;
            e->value = value;
        } else {
            cache_entry(key) = (uint8_t)i;
        }
        *found = e;
        return step::done;
    }
    *found = nullptr;
    if (kind != KT_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
        return step::done;
    }
    if (used == map->alloc || (map->alloc > linear_max && !kt_obj_is_qstr(key))) {
        return step::grow;
    }
    *found = store_new(map, &table[used], key);
    return step::done;
}

// A search through the index. The table is replaced only by a rebuild, and other changes a
// comparison makes to the map (removals, insertions) leave the slots passed so far as they
// were, so the search need only start again when the table or the entry compared has changed.
template <typename T>
step indexed_lookup(kt_map_t *map, kt_obj_t key, size_t hash, kt_map_lookup_kind_t kind, bool compare_only_ptrs,
                    kt_map_elem_t **found) {
    kt_map_elem_t *table = map->table;
    index_header *h = header_of(map);
    size_t n = h->slots;
    T *index = (T *)(h + 1);
    size_t pos = home_slot(table_hash(key, hash, n), n);
    for (;; pos = pos + 1 == n ? 0 : pos + 1) {
        size_t v = index[pos];
        if (v == 0) {
            break;
        }
        kt_map_elem_t *e = &table[v - 1];
        kt_obj_t k = e->key;
        if (k != key) {
            if (!is_live(k) || compare_only_ptrs || !may_be_equal(k, key)) {
                continue;
            }
            bool equal = kt_obj_equal(k, key);
            if (map->table != table || e->key != k) {
                return step::again;
            }
            if (!equal) {
                continue;
            }
        }
        if (kind == KT_MAP_LOOKUP_REMOVE_IF_FOUND) {
            keys_changed(map);
            e->key = KT_OBJ_SENTINEL; // the value stays for the caller
            --map->used;
        } else {
            cache_entry(key) = (uint8_t)(v - 1);
        }
        *found = e;
        return step::done;
    }
    *found = nullptr;
    if (kind != KT_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
        return step::done;
    }
    if (h->filled == map->alloc || h->index_used == map->alloc) {
        return step::grow;
    }
    index[pos] = (T)(h->filled + 1);
    ++h->index_used;
    *found = store_new(map, &table[h->filled++], key);
    return step::done;
}

template <typename T> void fill_index(kt_map_elem_t *table, index_header *h, size_t n_entries) {
    T *index = (T *)(h + 1);
    size_t n = h->slots;
    for (size_t i = 0; i < n_entries; ++i) {
        // The keys are distinct: each goes into the first empty slot, without comparisons.
        size_t pos = home_slot(table_hash(table[i].key, (size_t)table[i].value, n), n);
        while (index[pos] != 0) {
            pos = pos + 1 == n ? 0 : pos + 1;
        }
        index[pos] = (T)(i + 1);
    }
}

// What a __hash__ run while a map is rebuilt could change in it.
struct map_state {
    const kt_map_elem_t *table;
    size_t alloc;
    size_t used;
    uint32_t index_used; // every insertion into an indexed map changes it
    bool operator==(const map_state &) const = default;
};

map_state state_of(const kt_map_t *map) {
    bool indexed = !map->is_linear && map->alloc != 0;
    return {map->table, map->alloc, map->used, indexed ? header_of(map)->index_used : 0};
}

// Gives the map a new table of alloc entries (alloc >= used) holding its live entries in order,
// indexed above the linear limit. The new table is filled aside and installed at the end: a failed
// allocation or a raising __hash__ leaves the map as it was, and when a __hash__ changes the map
// the copy is dropped (the caller searches again).
void rebuild(kt_map_t *map, size_t alloc) {
    bool linear = alloc <= linear_max;
    map_state before = state_of(map);
    kt_map_elem_t *table = (kt_map_elem_t *)m_malloc(table_bytes(alloc, linear));
    size_t n = 0;
    bool all_qstrs = true;
    for (size_t i = 0; i < map->alloc; ++i) {
        kt_obj_t key = map->table[i].key;
        if (!is_live(key)) {
            continue;
        }
        all_qstrs = all_qstrs && kt_obj_is_qstr(key);
        table[n].key = key;
        if (!linear) {
            // The hash waits in the value until the index is filled.
            table[n].value = (kt_obj_t)key_hash(key);
            if (!(state_of(map) == before)) {
                m_free(table); // the __hash__ changed the map itself
                return;
            }
        }
        ++n;
    }
    if (!linear) {
        index_header *h = (index_header *)(table + alloc);
        h->filled = h->index_used = (uint32_t)n;
        h->slots = (uint32_t)index_slots(alloc);
        size_t width = index_width(alloc);
        if (width == 1) {
            fill_index<uint8_t>(table, h, n);
        } else if (width == 2) {
            fill_index<uint16_t>(table, h, n);
        } else {
            fill_index<uint32_t>(table, h, n);
        }
    }
    for (size_t i = 0, j = 0; j < n; ++i) {
        if (is_live(map->table[i].key)) {
            table[j++].value = map->table[i].value;
        }
    }
    keys_changed(map);
    kt_map_elem_t *old = map->table;
    map->table = table;
    map->alloc = alloc;
    map->is_linear = linear;
    map->all_keys_are_qstrs = all_qstrs;
    if (!map->is_fixed) {
        m_free(old);
    }
}

// Makes room for one more entry, key.
void grow(kt_map_t *map, kt_obj_t key) {
    if (map->is_linear || map->alloc == 0) {
        size_t alloc = map->used < map->alloc ? map->alloc : kt_map_size_for(map->alloc + 1);
        bool interned = map->all_keys_are_qstrs && kt_obj_is_qstr(key);
        if (alloc > (interned ? linear_interned_max : linear_max)) {
            rebuild(map, alloc);
            return;
        }
        kt_map_elem_t *table =
            map->alloc == 0 ? m_new(kt_map_elem_t, alloc) : m_renew(kt_map_elem_t, map->table, map->alloc, alloc);
        std::memset(table + map->alloc, 0, (alloc - map->alloc) * sizeof(kt_map_elem_t));
        keys_changed(map);
        map->table = table;
        map->alloc = alloc;
        map->is_linear = 1;
        return;
    }
    // Deleted entries or index slots have run out: the entries are packed again, leaving room for
    // half as many insertions as there are live entries. A map filled key by key so grows by
    // about half its size each time, rebuilt every other step of the growth table.
    size_t roomy = map->used + map->used / 2 + 1;
    rebuild(map, kt_map_size_for(roomy));
}

template <typename T> void renumber(kt_map_t *map, size_t from, size_t end, bool to_end) {
    index_header *h = header_of(map);
    T *index = (T *)(h + 1);
    for (size_t s = 0, n = h->slots; s < n; ++s) {
        size_t v = index[s];
        if (v == 0 || v > end) {
            continue; // empty, or naming an emptied entry past the end
        }
        size_t entry = v - 1;
        if (entry == from) {
            entry = to_end ? end - 1 : 0;
        } else if (to_end && entry > from) {
            --entry;
        } else if (!to_end && entry < from) {
            ++entry;
        }
        index[s] = (T)(entry + 1);
    }
}

} // namespace

size_t kt_map_size_for(size_t x) {
    for (uint16_t size : hash_allocation_sizes) {
        if (size >= x) {
            return size;
        }
    }
    return (x + x / 2) | 1;
}

void kt_map_init(kt_map_t *map, size_t n) {
    map->alloc = n;
    map->used = 0;
    map->all_keys_are_qstrs = 1;
    map->is_fixed = 0;
    map->is_namespace = 0;
    map->is_linear = n <= linear_interned_max; // indexed when a key that is not interned comes
    map->table = n == 0 ? nullptr : (kt_map_elem_t *)m_malloc(table_bytes(n, map->is_linear));
    if (!map->is_linear) {
        header_of(map)->slots = (uint32_t)index_slots(n);
    }
}

void kt_map_init_fixed_table(kt_map_t *map, size_t n, const kt_map_elem_t *table) {
    map->alloc = n;
    map->used = n;
    map->all_keys_are_qstrs = 1;
    map->is_fixed = 1;
    map->is_namespace = 0;
    map->is_linear = 1;
    map->table = (kt_map_elem_t *)table;
}

void kt_map_deinit(kt_map_t *map) {
    keys_changed(map);
    if (!map->is_fixed) {
        m_free(map->table);
    }
    map->used = 0;
    map->alloc = 0;
}

void kt_map_clear(kt_map_t *map) {
    keys_changed(map);
    if (!map->is_fixed) {
        m_free(map->table);
    }
    map->alloc = 0;
    map->used = 0;
    map->all_keys_are_qstrs = 1;
    map->is_fixed = 0;
    map->is_linear = 1;
    map->table = nullptr;
}

void kt_map_copy(kt_map_t *dest, const kt_map_t *src) {
    size_t bytes = table_bytes(src->alloc, src->is_linear);
    kt_map_elem_t *table = nullptr;
    if (src->alloc != 0) {
        table = (kt_map_elem_t *)m_malloc(bytes);
        std::memcpy(table, src->table, bytes);
    }
    *dest = *src;
    dest->is_fixed = 0;
    dest->is_namespace = 0; // a copy belongs to no class
    dest->table = table;
}

namespace {

__attribute__((noinline)) kt_map_elem_t *lookup_searching(kt_map_t *map, kt_obj_t key, kt_map_lookup_kind_t kind) {
    bool compare_only_ptrs = map->all_keys_are_qstrs;
    if (compare_only_ptrs && !kt_obj_is_qstr(key)) {
        if (kt_obj_is_exact_type(key, &kt_type_str) ||
            (kt_obj_is_obj(key) && (kt_obj_get_type(key)->flags & KT_TYPE_FLAG_USER_CLASS))) {
            // Equal text may be stored as an interned key; so may the text an instance of a
            // class holds or compares equal to.
            compare_only_ptrs = false;
        } else if (kind != KT_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
            return nullptr; // only interned keys are present
        }
    }
    // An interned key is hashed only when an index needs it; any other key is hashed first, so
    // an unhashable one raises TypeError however the map is stored. Hashing may run code that
    // changes the map, so its form is looked at only afterwards.
    bool hashed = !kt_obj_is_qstr(key) || !map->is_linear;
    size_t hash = hashed ? key_hash(key) : 0;
    for (;;) {
        kt_map_elem_t *found = nullptr;
        step next;
        if (map->alloc == 0) {
            if (kind != KT_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
                return nullptr;
            }
            next = step::grow;
        } else if (map->is_linear) {
            next = linear_lookup(map, key, kind, compare_only_ptrs, &found);
        } else {
            if (!hashed) {
                hash = key_hash(key); // an interned key's hash runs no code
                hashed = true;
            }
            size_t width = index_width(map->alloc);
            next = width == 1   ? indexed_lookup<uint8_t>(map, key, hash, kind, compare_only_ptrs, &found)
                   : width == 2 ? indexed_lookup<uint16_t>(map, key, hash, kind, compare_only_ptrs, &found)
                                : indexed_lookup<uint32_t>(map, key, hash, kind, compare_only_ptrs, &found);
        }
        if (next == step::done) {
            return found;
        }
        if (next == step::grow) {
            grow(map, key);
        }
    }
}

} // namespace

// Most lookups find their key where the same key was found last: that costs a few loads and no
// more of the search's set-up.
kt_map_elem_t *kt_map_lookup(kt_map_t *map, kt_obj_t key, kt_map_lookup_kind_t kind) {
    if (kind == KT_MAP_LOOKUP_ADD_IF_NOT_FOUND_OR_REMOVE_IF_FOUND) {
        kind = KT_MAP_LOOKUP; // a set-only kind
    }
    if (kind != KT_MAP_LOOKUP_REMOVE_IF_FOUND) {
        size_t hint = cache_entry(key);
        if (hint < map->alloc && map->table[hint].key == key) {
            return &map->table[hint];
        }
    }
    // An interned key in a map of interned keys without an index (attributes, small namespaces):
    // a scan of words, which also answers at once that an instance lacks an attribute.
    if (kind == KT_MAP_LOOKUP && map->is_linear && map->all_keys_are_qstrs && kt_obj_is_qstr(key)) {
        size_t i = scan_words(map->table, map->used, key);
        if (i == map->used) {
            return nullptr;
        }
        cache_entry(key) = (uint8_t)i;
        return &map->table[i];
    }
    return lookup_searching(map, key, kind);
}

bool kt_map_pop_last(kt_map_t *map, kt_map_elem_t *out) {
    if (map->used == 0) {
        return false;
    }
    keys_changed(map);
    if (map->is_linear) {
        kt_map_elem_t *e = &map->table[map->used - 1];
        *out = *e;
        *e = {KT_OBJ_NULL, KT_OBJ_NULL};
        --map->used;
        return true;
    }
    index_header *h = header_of(map);
    size_t i = h->filled;
    do {
        --i;
    } while (!is_live(map->table[i].key));
    *out = map->table[i];
    // The deleted entries after it are emptied too, so popping every entry costs one pass. Index
    // slots that still name emptied entries are passed over by lookups, and if a later key is
    // stored there they lead to that key, as its own slot does.
    for (size_t j = i; j < h->filled; ++j) {
        map->table[j] = {KT_OBJ_NULL, KT_OBJ_NULL};
    }
    h->filled = (uint32_t)i;
    --map->used;
    return true;
}

void kt_map_move_entry(kt_map_t *map, kt_map_elem_t *e, bool to_end) {
    keys_changed(map);
    kt_map_elem_t *table = map->table;
    size_t from = (size_t)(e - table);
    size_t end = map->is_linear ? map->used : header_of(map)->filled;
    kt_map_elem_t moved = *e;
    if (to_end) {
        std::memmove(table + from, table + from + 1, (end - 1 - from) * sizeof(kt_map_elem_t));
        table[end - 1] = moved;
    } else {
        std::memmove(table + 1, table, from * sizeof(kt_map_elem_t));
        table[0] = moved;
    }
    if (!map->is_linear) {
        size_t width = index_width(map->alloc);
        if (width == 1) {
            renumber<uint8_t>(map, from, end, to_end);
        } else if (width == 2) {
            renumber<uint16_t>(map, from, end, to_end);
        } else {
            renumber<uint32_t>(map, from, end, to_end);
        }
    }
}

// ---- Sets ----

namespace {

// Probing steps by one, wrapping round by a comparison: a division per step costs more than the
// rest of the step.
inline size_t next_slot(size_t pos, size_t alloc) { return pos + 1 == alloc ? 0 : pos + 1; }

// As for maps, a comparison or hash that changes the set makes a search start again.
struct table_snapshot {
    const void *table;
    size_t alloc;
    size_t used;
    bool changed(const void *t, size_t a, size_t u) const { return t != table || a != alloc || u != used; }
};

// First empty slot of a table without deleted slots, for keys known to be distinct.
template <typename Slot, typename KeyOf>
Slot *first_empty(Slot *table, size_t alloc, size_t hash, KeyOf key_of) {
    size_t pos = hash % alloc;
    while (key_of(table[pos]) != KT_OBJ_NULL) {
        pos = next_slot(pos, alloc);
    }
    return &table[pos];
}

// Linear probing slows down sharply as a table fills (a missing key probes every slot of a full
// one), so a table that would be more than three quarters full after an insertion grows first.
// Tables of up to 8 slots fill up completely: probing them whole costs little.
constexpr size_t small_table = 8;

bool crowded(size_t used, size_t alloc) { return alloc > small_table && (used + 1) * 4 > alloc * 3; }

// Filled aside and installed at the end (a failed allocation or a raising __hash__ leaves the set
// as it was); the keys are distinct, so they are placed without comparing them.
void set_rehash(kt_set_t *set) {
    size_t old_alloc = set->alloc;
    kt_obj_t *old_table = set->table;
    table_snapshot before = {old_table, old_alloc, set->used};
    // Room for as many keys again: a set filled key by key is rehashed every other step or so of
    // the growth table rather than at each.
    size_t room = 2 * set->used + 1;
    size_t new_alloc = kt_map_size_for(room > old_alloc ? room : old_alloc + 1);
    kt_obj_t *new_table = m_new(kt_obj_t, new_alloc);
    std::memset(new_table, 0, new_alloc * sizeof(kt_obj_t));
    for (size_t i = 0; i < old_alloc; ++i) {
        kt_obj_t key = old_table[i];
        if (key == KT_OBJ_NULL || key == KT_OBJ_SENTINEL) {
            continue;
        }
        size_t hash = table_hash(key, (size_t)kt_obj_small_int_value(kt_obj_hash(key)), new_alloc);
        if (before.changed(set->table, set->alloc, set->used)) {
            m_del(kt_obj_t, new_table, new_alloc);
            return;
        }
        *first_empty(new_table, new_alloc, hash, [](kt_obj_t k) { return k; }) = key;
    }
    set->alloc = new_alloc;
    set->table = new_table;
    m_del(kt_obj_t, old_table, old_alloc);
}

} // namespace

void kt_set_init(kt_set_t *set, size_t n) {
    set->alloc = n;
    set->used = 0;
    set->table = n == 0 ? nullptr : m_new(kt_obj_t, n);
}

kt_obj_t kt_set_lookup(kt_set_t *set, kt_obj_t key, kt_map_lookup_kind_t kind) {
    bool add = (kind & KT_MAP_LOOKUP_ADD_IF_NOT_FOUND) != 0;
    bool remove = (kind & KT_MAP_LOOKUP_REMOVE_IF_FOUND) != 0;
    size_t small_hash = (size_t)kt_obj_small_int_value(kt_obj_is_small_int(key) ? key : kt_obj_hash(key));
    bool grown = false;
    for (;;) {
        if (set->alloc == 0) {
            if (!add) {
                return KT_OBJ_NULL;
            }
            set_rehash(set);
            continue;
        }
        table_snapshot now = {set->table, set->alloc, set->used};
        size_t start = table_hash(key, small_hash, set->alloc) % set->alloc;
        size_t pos = start;
        kt_obj_t *avail = nullptr;
        bool restart = false;
        do {
            kt_obj_t *slot = &set->table[pos];
            if (*slot == KT_OBJ_NULL) {
                if (!add) {
                    return KT_OBJ_NULL;
                }
                if (avail == nullptr && !grown && crowded(set->used, set->alloc)) {
                    grown = true;
                    set_rehash(set);
                    restart = true;
                    break;
                }
                *(avail != nullptr ? avail : slot) = key;
                ++set->used;
                return key;
            }
            if (*slot == KT_OBJ_SENTINEL) {
                if (avail == nullptr) {
                    avail = slot;
                }
                pos = next_slot(pos, set->alloc);
                continue;
            }
            kt_obj_t candidate = *slot;
            bool equal = candidate == key;
            if (!equal && may_be_equal(candidate, key)) {
                equal = kt_obj_equal(candidate, key);
                if (now.changed(set->table, set->alloc, set->used) || *slot != candidate ||
                    (avail != nullptr && *avail != KT_OBJ_SENTINEL)) {
                    restart = true; // the comparison ran code that changed this set
                    break;
                }
            }
            if (equal) {
                if (remove) {
                    --set->used;
                    *slot = vacated_marker(set->table[next_slot(pos, set->alloc)]);
                }
                return candidate;
            }
            pos = next_slot(pos, set->alloc);
        } while (pos != start);
        if (restart) {
            continue;
        }
        if (!add) {
            return KT_OBJ_NULL;
        }
        if (avail != nullptr) {
            *avail = key;
            ++set->used;
            return key;
        }
        grown = true;
        set_rehash(set);
    }
}

kt_obj_t kt_set_remove_first(kt_set_t *set) {
    for (size_t pos = 0; pos < set->alloc; ++pos) {
        if (kt_set_slot_is_filled(set, pos)) {
            kt_obj_t key = set->table[pos];
            --set->used;
            set->table[pos] = vacated_marker(set->table[next_slot(pos, set->alloc)]);
            return key;
        }
    }
    return KT_OBJ_NULL;
}

void kt_set_clear(kt_set_t *set) {
    m_del(kt_obj_t, set->table, set->alloc);
    set->alloc = 0;
    set->used = 0;
    set->table = nullptr;
}

size_t kt_map_to_pairs(const kt_map_t *map, kt_obj_t *out) {
    size_t n = 0;
    for (size_t i = 0; i < map->alloc; ++i) {
        if (kt_map_slot_is_filled(map, i)) {
            out[2 * n] = map->table[i].key;
            out[2 * n + 1] = map->table[i].value;
            ++n;
        }
    }
    return n;
}
