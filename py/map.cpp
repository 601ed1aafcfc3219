// Hash maps (open addressing, linear probing; or an ordered array) and the set core.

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

constexpr size_t ORDERED_GROWTH = 4;

inline uint8_t &cache_entry(kt_obj_t key) { return KT_STATE_VM(map_lookup_cache)[(key >> 2) & 127]; }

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

size_t table_hash(kt_obj_t key, size_t small, size_t alloc) {
    if (alloc <= byte_hashes || small >= byte_hashes) {
        return small;
    }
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

// Marks slot pos free after a removal: empty when the next slot is empty (probe chains end
// there), else deleted.
inline kt_obj_t vacated_marker(kt_obj_t next_key) { return next_key == KT_OBJ_NULL ? KT_OBJ_NULL : KT_OBJ_SENTINEL; }

kt_map_elem_t *store_new(kt_map_t *map, kt_map_elem_t *slot, kt_obj_t key) {
    slot->key = key;
    slot->value = KT_OBJ_NULL;
    ++map->used;
    if (!kt_obj_is_qstr(key)) {
        map->all_keys_are_qstrs = 0;
    }
    return slot;
}

kt_map_elem_t *ordered_lookup(kt_map_t *map, kt_obj_t key, kt_map_lookup_kind_t kind, bool compare_only_ptrs) {
restart:
    kt_map_elem_t *table = map->table;
    size_t used = map->used;
    for (size_t i = 0; i < used; ++i) {
        kt_map_elem_t *e = &table[i];
        if (e->key != key) {
            if (compare_only_ptrs) {
                continue;
            }
            bool equal = kt_obj_equal(e->key, key);
            if (map->table != table || map->used != used || e->key == KT_OBJ_NULL) {
                goto restart; // the comparison ran code that changed this map
            }
            if (!equal) {
                continue;
            }
        }
        if (kind == KT_MAP_LOOKUP_REMOVE_IF_FOUND) {
            kt_obj_t value = e->value;
            --map->used;
            std::memmove(e, e + 1, (map->used - i) * sizeof(kt_map_elem_t));
            e = &table[map->used];
            e->key = KT_OBJ_NULL;
            e->value = value;
        }
        cache_entry(key) = (uint8_t)(e - table);
        return e;
    }
    if (kind != KT_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
        return nullptr;
    }
    if (map->used == map->alloc) {
        size_t alloc = map->alloc + ORDERED_GROWTH;
        map->table = m_renew(kt_map_elem_t, map->table, map->alloc, alloc);
        std::memset(map->table + map->alloc, 0, ORDERED_GROWTH * sizeof(kt_map_elem_t));
        map->alloc = alloc;
    }
    return store_new(map, &map->table[map->used], key);
}

// Comparisons and hashes may run Python code that changes the very table being searched; a
// search that notices restarts rather than keep pointers into a freed or rearranged table.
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
        pos = (pos + 1) % alloc;
    }
    return &table[pos];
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
    map->table = n == 0 ? nullptr : m_new(kt_map_elem_t, n);
    map->used = 0;
    map->all_keys_are_qstrs = 1;
    map->is_fixed = 0;
    map->is_ordered = 0;
}

void kt_map_init_fixed_table(kt_map_t *map, size_t n, const kt_map_elem_t *table) {
    map->alloc = n;
    map->used = n;
    map->all_keys_are_qstrs = 1;
    map->is_fixed = 1;
    map->is_ordered = 1;
    map->table = (kt_map_elem_t *)table;
}

void kt_map_deinit(kt_map_t *map) {
    if (!map->is_fixed) {
        m_del(kt_map_elem_t, map->table, map->alloc);
    }
    map->used = 0;
    map->alloc = 0;
}

void kt_map_clear(kt_map_t *map) {
    if (!map->is_fixed) {
        m_del(kt_map_elem_t, map->table, map->alloc);
    }
    map->alloc = 0;
    map->used = 0;
    map->all_keys_are_qstrs = 1;
    map->is_fixed = 0;
    map->table = nullptr;
}

namespace {

// Linear probing slows down sharply as a table fills (a missing key probes every slot of a full
// one), so a table that would be more than three quarters full after an insertion grows first.
// Tables of up to 8 slots fill up completely: probing them whole costs little, and an instance
// with two attributes should not pay for a second table.
constexpr size_t small_table = 8;

bool crowded(size_t used, size_t alloc) { return alloc > small_table && (used + 1) * 4 > alloc * 3; }

} // namespace

void kt_map_rehash(kt_map_t *map) {
    size_t old_alloc = map->alloc;
    kt_map_elem_t *old_table = map->table;
    table_snapshot before = {old_table, old_alloc, map->used};
    size_t new_alloc = kt_map_size_for(old_alloc + 1);
    // The new table is filled aside and installed at the end: a failed allocation or a raising
    // __hash__ leaves the map as it was. The keys are distinct, so they are placed without
    // comparing them.
    kt_map_elem_t *new_table = m_new(kt_map_elem_t, new_alloc);
    std::memset(new_table, 0, new_alloc * sizeof(kt_map_elem_t));
    bool all_qstrs = true;
    for (size_t i = 0; i < old_alloc; ++i) {
        kt_obj_t key = old_table[i].key;
        if (key == KT_OBJ_NULL || key == KT_OBJ_SENTINEL) {
            continue;
        }
        size_t hash = table_hash(key, key_hash(key), new_alloc);
        if (before.changed(map->table, map->alloc, map->used)) {
            // A __hash__ changed the map itself: drop this copy, the caller searches again.
            m_del(kt_map_elem_t, new_table, new_alloc);
            return;
        }
        all_qstrs = all_qstrs && kt_obj_is_qstr(key);
        *first_empty(new_table, new_alloc, hash, [](const kt_map_elem_t &e) { return e.key; }) = old_table[i];
    }
    map->alloc = new_alloc;
    map->table = new_table;
    map->all_keys_are_qstrs = all_qstrs;
    m_del(kt_map_elem_t, old_table, old_alloc);
}

kt_map_elem_t *kt_map_lookup(kt_map_t *map, kt_obj_t key, kt_map_lookup_kind_t kind) {
    if (kind == KT_MAP_LOOKUP_ADD_IF_NOT_FOUND_OR_REMOVE_IF_FOUND) {
        kind = KT_MAP_LOOKUP; // a set-only kind
    }
    if (kind != KT_MAP_LOOKUP_REMOVE_IF_FOUND && map->alloc != 0) {
        kt_map_elem_t *hint = &map->table[cache_entry(key) % map->alloc];
        if (hint->key == key) {
            return hint;
        }
    }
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
    if (map->is_ordered) {
        return ordered_lookup(map, key, kind, compare_only_ptrs);
    }
    size_t small_hash = key_hash(key);
    bool grown = false; // at most once per call, whatever a key's __eq__ does meanwhile
    for (;;) {
        if (map->alloc == 0) {
            if (kind != KT_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
                return nullptr;
            }
            kt_map_rehash(map);
            continue;
        }
        table_snapshot now = {map->table, map->alloc, map->used};
        size_t start = table_hash(key, small_hash, map->alloc) % map->alloc;
        size_t pos = start;
        kt_map_elem_t *avail = nullptr;
        bool restart = false;
        do {
            kt_map_elem_t *slot = &map->table[pos];
            if (slot->key == KT_OBJ_NULL) {
                if (kind != KT_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
                    return nullptr;
                }
                if (avail == nullptr && !grown && crowded(map->used, map->alloc)) {
                    grown = true;
                    kt_map_rehash(map);
                    restart = true;
                    break;
                }
                return store_new(map, avail != nullptr ? avail : slot, key);
            }
            if (slot->key == KT_OBJ_SENTINEL) {
                if (avail == nullptr) {
                    avail = slot;
                }
                pos = (pos + 1) % map->alloc;
                continue;
            }
            kt_obj_t candidate = slot->key;
            bool equal = candidate == key;
            if (!equal && !compare_only_ptrs) {
                equal = kt_obj_equal(candidate, key);
                if (now.changed(map->table, map->alloc, map->used) || slot->key != candidate ||
                    (avail != nullptr && avail->key != KT_OBJ_SENTINEL)) {
                    restart = true; // the comparison ran code that changed this map
                    break;
                }
            }
            if (equal) {
                if (kind == KT_MAP_LOOKUP_REMOVE_IF_FOUND) {
                    --map->used;
                    slot->key = vacated_marker(map->table[(pos + 1) % map->alloc].key);
                }
                cache_entry(key) = (uint8_t)pos;
                return slot;
            }
            pos = (pos + 1) % map->alloc;
        } while (pos != start);
        if (restart) {
            continue;
        }
        if (kind != KT_MAP_LOOKUP_ADD_IF_NOT_FOUND) {
            return nullptr;
        }
        if (avail != nullptr) {
            return store_new(map, avail, key);
        }
        grown = true;
        kt_map_rehash(map); // every slot is live
    }
}

// ---- Sets ----

namespace {

// As kt_map_rehash: filled aside, installed at the end, no comparisons.
void set_rehash(kt_set_t *set) {
    size_t old_alloc = set->alloc;
    kt_obj_t *old_table = set->table;
    table_snapshot before = {old_table, old_alloc, set->used};
    size_t new_alloc = kt_map_size_for(old_alloc + 1);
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
    size_t small_hash = (size_t)kt_obj_small_int_value(kt_obj_hash(key));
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
                pos = (pos + 1) % set->alloc;
                continue;
            }
            kt_obj_t candidate = *slot;
            bool equal = kt_obj_equal(candidate, key);
            if (now.changed(set->table, set->alloc, set->used) || *slot != candidate ||
                (avail != nullptr && *avail != KT_OBJ_SENTINEL)) {
                restart = true; // the comparison ran code that changed this set
                break;
            }
            if (equal) {
                if (remove) {
                    --set->used;
                    *slot = vacated_marker(set->table[(pos + 1) % set->alloc]);
                }
                return candidate;
            }
            pos = (pos + 1) % set->alloc;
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
            set->table[pos] = vacated_marker(set->table[(pos + 1) % set->alloc]);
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
