// The special methods of native types, reached as attributes: list.__getitem__, (5).__add__,
// dict.__setitem__(self, k, v) from a subclass, int.__new__(cls, v). A native type implements
// its operations in its slots, not as methods; such a method is made when it is asked for and
// runs the owning type's slot on the native object. Each type answers to the names of the
// operations it has, as CPython's type of the same name does.

#include "py/objtype.h"

#include "py/builtins.h"
#include "py/objarray.h"
#include "py/objcomplex.h"
#include "py/objdict.h"
#include "py/objexcept.h"
#include "py/objfloat.h"
#include "py/objfun.h"
#include "py/objint.h"
#include "py/objrange.h"
#include "py/objset.h"
#include "py/objstr.h"
#include "py/objtuple.h"
#include "py/print.h"
#include "py/runtime.h"
#include "py/vstr.h"

namespace {

// The kind picks the branch of slot_method_call that runs the method, and op is a detail whose
// meaning depends on the kind: __len__ and __neg__ are both KIND_UNARY and differ only in the
// operator that op names.
enum method_kind_t : uint8_t {
    KIND_PRINT,     // op: the print kind
    KIND_FORMAT,
    KIND_INIT,
    KIND_NEW,
    KIND_UNARY,     // op: the unary operator
    KIND_CONVERT,   // op: 0 int, 1 float, 2 complex
    KIND_INDEX,
    KIND_COMPARE,   // op: the binary operator
    KIND_NOT_EQUAL,
    KIND_CONTAINS,
    KIND_BINARY,    // op: the binary operator
    KIND_REFLECTED, // op: the reflected binary operator
    KIND_INPLACE,   // op: the in-place binary operator
    KIND_SUBSCR,    // op: 0 load, 1 store, 2 delete
    KIND_ITER,
    KIND_NEXT,
    KIND_CALL,
};

// One row of the table below. The name is a predefined qstr kept in 16 bits and op an operator
// code kept in 8, so a row takes four bytes; both values have to fit these widths.
struct special_method_t {
    uint16_t name;
    uint8_t kind;
    uint8_t op;
};

// The order gives each method its bit in the sets below.
constinit const special_method_t special_methods[] = {
    {KT_QSTR___repr__, KIND_PRINT, PRINT_REPR},                     // 0
    {KT_QSTR___str__, KIND_PRINT, PRINT_STR},                       // 1
    {KT_QSTR___format__, KIND_FORMAT, 0},                           // 2
    {KT_QSTR___init__, KIND_INIT, 0},                               // 3
    {KT_QSTR___new__, KIND_NEW, 0},                                 // 4
    {KT_QSTR___eq__, KIND_COMPARE, KT_BINARY_OP_EQUAL},             // 5
    {KT_QSTR___ne__, KIND_NOT_EQUAL, KT_BINARY_OP_NOT_EQUAL},       // 6
    {KT_QSTR___hash__, KIND_UNARY, KT_UNARY_OP_HASH},               // 7
    {KT_QSTR___lt__, KIND_COMPARE, KT_BINARY_OP_LESS},              // 8
    {KT_QSTR___le__, KIND_COMPARE, KT_BINARY_OP_LESS_EQUAL},        // 9
    {KT_QSTR___gt__, KIND_COMPARE, KT_BINARY_OP_MORE},              // 10
    {KT_QSTR___ge__, KIND_COMPARE, KT_BINARY_OP_MORE_EQUAL},        // 11
    {KT_QSTR___bool__, KIND_UNARY, KT_UNARY_OP_BOOL},               // 12
    {KT_QSTR___len__, KIND_UNARY, KT_UNARY_OP_LEN},                 // 13
    {KT_QSTR___pos__, KIND_UNARY, KT_UNARY_OP_POSITIVE},            // 14
    {KT_QSTR___neg__, KIND_UNARY, KT_UNARY_OP_NEGATIVE},            // 15
    {KT_QSTR___abs__, KIND_UNARY, KT_UNARY_OP_ABS},                 // 16
    {KT_QSTR___invert__, KIND_UNARY, KT_UNARY_OP_INVERT},           // 17
    {KT_QSTR___int__, KIND_CONVERT, 0},                             // 18
    {KT_QSTR___float__, KIND_CONVERT, 1},                           // 19
    {KT_QSTR___complex__, KIND_CONVERT, 2},                         // 20
    {KT_QSTR___index__, KIND_INDEX, 0},                             // 21
    {KT_QSTR___getitem__, KIND_SUBSCR, 0},                          // 22
    {KT_QSTR___setitem__, KIND_SUBSCR, 1},                          // 23
    {KT_QSTR___delitem__, KIND_SUBSCR, 2},                          // 24
    {KT_QSTR___contains__, KIND_CONTAINS, 0},                       // 25
    {KT_QSTR___iter__, KIND_ITER, 0},                               // 26
    {KT_QSTR___next__, KIND_NEXT, 0},                               // 27
    {KT_QSTR___call__, KIND_CALL, 0},                               // 28
    {KT_QSTR___add__, KIND_BINARY, KT_BINARY_OP_ADD},               // 29
    {KT_QSTR___sub__, KIND_BINARY, KT_BINARY_OP_SUBTRACT},          // 30
    {KT_QSTR___mul__, KIND_BINARY, KT_BINARY_OP_MULTIPLY},          // 31
    {KT_QSTR___truediv__, KIND_BINARY, KT_BINARY_OP_TRUE_DIVIDE},   // 32
    {KT_QSTR___floordiv__, KIND_BINARY, KT_BINARY_OP_FLOOR_DIVIDE}, // 33
    {KT_QSTR___mod__, KIND_BINARY, KT_BINARY_OP_MODULO},            // 34
    {KT_QSTR___pow__, KIND_BINARY, KT_BINARY_OP_POWER},             // 35
    {KT_QSTR___divmod__, KIND_BINARY, KT_BINARY_OP_DIVMOD},         // 36
    {KT_QSTR___lshift__, KIND_BINARY, KT_BINARY_OP_LSHIFT},         // 37
    {KT_QSTR___rshift__, KIND_BINARY, KT_BINARY_OP_RSHIFT},         // 38
    {KT_QSTR___and__, KIND_BINARY, KT_BINARY_OP_AND},               // 39
    {KT_QSTR___or__, KIND_BINARY, KT_BINARY_OP_OR},                 // 40
    {KT_QSTR___xor__, KIND_BINARY, KT_BINARY_OP_XOR},               // 41
    {KT_QSTR___radd__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_ADD},               // 42
    {KT_QSTR___rsub__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_SUBTRACT},          // 43
    {KT_QSTR___rmul__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_MULTIPLY},          // 44
    {KT_QSTR___rtruediv__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_TRUE_DIVIDE},   // 45
    {KT_QSTR___rfloordiv__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_FLOOR_DIVIDE}, // 46
    {KT_QSTR___rmod__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_MODULO},            // 47
    {KT_QSTR___rpow__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_POWER},             // 48
    {KT_QSTR___rlshift__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_LSHIFT},         // 49
    {KT_QSTR___rrshift__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_RSHIFT},         // 50
    {KT_QSTR___rand__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_AND},               // 51
    {KT_QSTR___ror__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_OR},                 // 52
    {KT_QSTR___rxor__, KIND_REFLECTED, KT_BINARY_OP_REVERSE_XOR},               // 53
    {KT_QSTR___iadd__, KIND_INPLACE, KT_BINARY_OP_INPLACE_ADD},                 // 54
    {KT_QSTR___imul__, KIND_INPLACE, KT_BINARY_OP_INPLACE_MULTIPLY},            // 55
    {KT_QSTR___isub__, KIND_INPLACE, KT_BINARY_OP_INPLACE_SUBTRACT},            // 56
    {KT_QSTR___iand__, KIND_INPLACE, KT_BINARY_OP_INPLACE_AND},                 // 57
    {KT_QSTR___ior__, KIND_INPLACE, KT_BINARY_OP_INPLACE_OR},                   // 58
    {KT_QSTR___ixor__, KIND_INPLACE, KT_BINARY_OP_INPLACE_XOR},                 // 59
};
constexpr size_t n_special_methods = KT_ARRAY_SIZE(special_methods);
// A set of methods is a uint64_t with one bit for each table index, so the table cannot pass 64
// rows. Indexes 0 to 59 are taken. A new row belongs at the end: one put in the middle would shift
// the bits that the constants below name by number.
static_assert(n_special_methods <= 64);

// The cast comes before the shift, since an int 1 shifted by 32 or more is undefined and rows such
// as 42 need it.
constexpr uint64_t bit(unsigned i) { return (uint64_t)1 << i; }
// Both ends are included: bits(4, 7) is 256 - 16 = 240, which sets bits 4, 5, 6 and 7. Shifting 2
// by to, not 1 by to + 1, keeps the shift count within 63 even for the last bit, where the first
// term becomes 0 and the subtraction wraps to the right mask.
constexpr uint64_t bits(unsigned from, unsigned to) { return ((uint64_t)2 << to) - ((uint64_t)1 << from); }

// Every object prints, formats, is made and compares for equality; a mutable value is filled
// again by __init__ (object's does nothing).
constexpr uint64_t OBJECT_LIKE = bit(0) | bit(2) | bits(4, 7);
constexpr uint64_t REFILLED = bit(3);
// Most types' str() is their repr (object.__str__); text and exceptions print otherwise.
constexpr uint64_t OWN_STR = bit(1);
// The four order comparisons. Equality belongs to OBJECT_LIKE, so a type without this set, such as
// dict or complex, still has __eq__ and __ne__.
constexpr uint64_t ORDERED = bits(8, 11);
// __bool__, __pos__, __neg__, __abs__, __int__ and __float__. The set is shared with float, so
// __invert__ (17) and __index__ (21) stay out of it and the int and bool rows add them.
constexpr uint64_t NUMBER_UNARY = bit(12) | bits(14, 16) | bit(18) | bit(19);
// Rows 29 to 36 run from __add__ to __divmod__ and rows 42 to 48 from __radd__ to __rpow__. The
// second range is one shorter because the table has no reflected divmod.
constexpr uint64_t ARITHMETIC = bits(29, 36) | bits(42, 48);
// The shifts with and, or and xor, first plain and then reflected.
constexpr uint64_t BITWISE = bits(37, 41) | bits(49, 53);
// __len__, __contains__ and __iter__, which a set or dict has as well as a sequence.
constexpr uint64_t SIZED = bit(13) | bit(25) | bit(26);
// Adds __getitem__, __add__, __mul__ and __rmul__. Repetition works from both sides, 3 * s as well
// as s * 3, while concatenation gets no reflected form.
constexpr uint64_t SEQUENCE = SIZED | bit(22) | bit(29) | bit(31) | bit(44);
// __setitem__ and __delitem__; tuple, str, bytes and range go without them.
constexpr uint64_t MUTABLE_ITEMS = bit(23) | bit(24);
// Difference, and, or, xor and their reflected forms. A dict takes only the or of these, by its
// own bits 40 and 52.
constexpr uint64_t SET_OPS = bit(30) | bits(39, 41) | bit(43) | bits(51, 53);

// Rows are matched by the type's address, so a type derived from a listed one does not inherit its
// row.
struct type_methods_t {
    const kt_obj_type_t *type;
    uint64_t methods;
};

// The built-in types whose methods are CPython's; other native types answer by their slots.
const type_methods_t known_types[] = {
    {&kt_type_int, OBJECT_LIKE | ORDERED | NUMBER_UNARY | bit(17) | bit(21) | ARITHMETIC | BITWISE},
    {&kt_type_bool, OBJECT_LIKE | ORDERED | NUMBER_UNARY | bit(17) | bit(21) | ARITHMETIC | BITWISE},
    {&kt_type_float, OBJECT_LIKE | ORDERED | NUMBER_UNARY | ARITHMETIC},
    {&kt_type_complex, OBJECT_LIKE | bit(12) | bits(14, 16) | bit(20) | bits(29, 32) | bit(35) | bits(42, 45) | bit(48)},
    {&kt_type_str, OBJECT_LIKE | OWN_STR | ORDERED | SEQUENCE | bit(34) | bit(47)},
    {&kt_type_bytes, OBJECT_LIKE | OWN_STR | ORDERED | SEQUENCE | bit(34) | bit(47)},
    {&kt_type_bytearray, OBJECT_LIKE | OWN_STR | REFILLED | ORDERED | SEQUENCE | MUTABLE_ITEMS | bit(34) | bit(47) | bit(54) | bit(55)},
    {&kt_type_tuple, OBJECT_LIKE | ORDERED | SEQUENCE},
    {&kt_type_list, OBJECT_LIKE | REFILLED | ORDERED | SEQUENCE | MUTABLE_ITEMS | bit(54) | bit(55)},
    {&kt_type_dict, OBJECT_LIKE | REFILLED | SIZED | bit(22) | MUTABLE_ITEMS | bit(40) | bit(52) | bit(58)},
    {&kt_type_ordereddict, OBJECT_LIKE | REFILLED | SIZED | bit(22) | MUTABLE_ITEMS | bit(40) | bit(52) | bit(58)},
    {&kt_type_set, OBJECT_LIKE | REFILLED | ORDERED | SIZED | SET_OPS | bits(56, 59)},
    {&kt_type_frozenset, OBJECT_LIKE | ORDERED | SIZED | SET_OPS},
    {&kt_type_range, OBJECT_LIKE | SIZED | bit(12) | bit(22)},
    {&kt_type_NoneType, OBJECT_LIKE | bit(12)},
    {&kt_type_type, OBJECT_LIKE | bit(28)},
};

// Unhashable built-in types give None for __hash__.
bool hash_is_none(const kt_obj_type_t *t) {
    // OBJECT_LIKE sets the __hash__ bit for these types too, so that the name is found and
    // special_method can answer None. With the bit absent the search would go on to object's own
    // methods instead.
    return t == &kt_type_list || t == &kt_type_dict || t == &kt_type_ordereddict || t == &kt_type_set ||
           t == &kt_type_bytearray;
}

// The methods of a native type not in the table: those its slots certainly give.
uint64_t methods_by_slots(const kt_obj_type_t *t) {
    // With no row to say otherwise, an unlisted type is given its own __str__ and __init__ along
    // with the common set.
    uint64_t m = OBJECT_LIKE | OWN_STR | REFILLED;
    // A type can show that it iterates by a filled iter slot or by its flags alone, so either one
    // is enough.
    bool iterates = KT_OBJ_TYPE_HAS_SLOT(t, iter) || (t->flags & KT_TYPE_FLAG_ITER_MASK) != 0;
    // One subscr slot serves load, store and delete, so its presence gives all three names. A use
    // that the slot refuses with a null answer becomes a TypeError at the call.
    if (KT_OBJ_TYPE_HAS_SLOT(t, subscr)) {
        m |= bit(22) | MUTABLE_ITEMS;
    }
    if (iterates) {
        m |= bit(26);
    }
    // The iteration bits of the flags are a small field, not separate flags, so they are masked
    // and compared as a whole. A stream type keeps __iter__ from the test above and gets no
    // __next__ here.
    if ((t->flags & KT_TYPE_FLAG_ITER_MASK) != 0 && (t->flags & KT_TYPE_FLAG_ITER_MASK) != KT_TYPE_FLAG_ITER_STREAM) {
        m |= bit(27);
    }
    if (KT_OBJ_TYPE_HAS_SLOT(t, call)) {
        m |= bit(28);
    }
    // A filled unary_op slot does not tell which operators it answers, so a length is claimed only
    // for a type that can also be subscripted or iterated.
    if (KT_OBJ_TYPE_HAS_SLOT(t, unary_op) && (KT_OBJ_TYPE_HAS_SLOT(t, subscr) || iterates)) {
        m |= bit(13); // a container has a length
    }
    return m;
}

// The methods of a native type.
uint64_t methods_of(const kt_obj_type_t *t) {
    // A listed type is described by its row alone; its slots are looked at only when no row
    // matches.
    for (const type_methods_t &k : known_types) {
        if (k.type == t) {
            return k.methods;
        }
    }
    return methods_by_slots(t);
}

// The index found is also the method's bit number in the masks. It is -1 for a name that is not
// special, so a caller must test the sign before it shifts by it.
int method_index(qstr attr) {
    for (size_t i = 0; i < n_special_methods; ++i) {
        if (special_methods[i].name == attr) {
            return (int)i;
        }
    }
    return -1;
}

// ---- The method objects ----

struct slot_method_t {
    // The base has to stay first: an object pointer is cast straight to slot_method_t by
    // slot_method.
    kt_obj_base_t base;
    const kt_obj_type_t *owner; // the native type whose slot runs
    uint16_t index;             // into special_methods
};

kt_obj_t new_slot_method(const kt_obj_type_t *owner, size_t index);

// There is no type check here. The functions that use it are reached through the slots of
// kt_type_slot_method, whose self is an object of this layout.
const slot_method_t *slot_method(kt_obj_t o) { return (const slot_method_t *)KT_OBJ_TO_PTR(o); }
const special_method_t &method_of(kt_obj_t o) { return special_methods[slot_method(o)->index]; }

KT_NORETURN void raise_wrong_self(kt_obj_t self_in, kt_obj_t given) {
    // The casts give the variadic call arguments of the type that %q reads; the name in a table
    // row is only 16 bits wide.
    kt_raise_TypeError_varg(KT_ERROR_TEXT("descriptor '%q' requires a '%q' object but received a '%s'"),
                            (qstr)method_of(self_in).name, (qstr)slot_method(self_in)->owner->name,
                            kt_obj_get_type_str(given));
}

// Both counts leave self out, so [1].__len__(2) is reported as 0 expected and 1 given.
void check_arg_count(size_t given, size_t wanted) {
    if (given != wanted) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("expected %d arguments, got %d"), (int)wanted, (int)given);
    }
}

// Prints into a growing buffer with the owner's slot, whatever __repr__ or __str__ a subclass
// defines. A type without a print slot gets the general form with its name and address.
kt_obj_t text_of(const kt_obj_type_t *owner, kt_obj_t native, kt_print_kind_t kind) {
    vstr_t text;
    kt_print_t print;
    vstr_init_print(&text, 16, &print);
    if (KT_OBJ_TYPE_HAS_SLOT(owner, print)) {
        KT_OBJ_TYPE_GET_SLOT(owner, print)(&print, native, kind);
    } else {
        kt_printf(&print, "<%q object at %p>", (qstr)owner->name, KT_OBJ_TO_PTR(native));
    }
    return kt_obj_new_str_from_vstr(&text);
}

// The value of owner's type that self is or holds; KT_OBJ_NULL when it is neither.
kt_obj_t native_self(kt_obj_t self, const kt_obj_type_t *owner) {
    const kt_obj_type_t *t = kt_obj_get_type(self);
    // An instance of a Python class fails this test even when the class derives from owner,
    // because a slot needs the native value and not the instance around it: for class L(list),
    // list.__len__(L()) must run on the list held inside.
    if (!kt_obj_is_instance_type(t) && kt_obj_type_is_subclass_fast(t, owner)) {
        return self; // small ints, floats and interned text are values of their type too
    }
    return kt_obj_cast_to_native_base(self, owner);
}

// These are exact tests, which an instance of a Python subclass of int does not meet; binary_slot
// therefore unwraps the operand before asking.
bool is_integer(kt_obj_t o) {
    return kt_obj_is_small_int(o) || kt_obj_is_exact_type(o, &kt_type_int) || o == kt_const_false || o == kt_const_true;
}

// The slot's answer, NotImplemented when it declines.
kt_obj_t raw_slot(const kt_obj_type_t *owner, kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    // A slot declines by returning null, and a type without the slot declines everything. Both
    // become the NotImplemented object, so that Python code sees the value it expects from such a
    // method.
    kt_obj_t r = KT_OBJ_TYPE_HAS_SLOT(owner, binary_op) ? KT_OBJ_TYPE_GET_SLOT(owner, binary_op)(op, lhs, rhs)
                                                        : KT_OBJ_NULL;
    return r != KT_OBJ_NULL ? r : kt_const_notimplemented;
}

kt_obj_t binary_slot(const kt_obj_type_t *owner, kt_binary_op_t op, kt_obj_t lhs, kt_obj_t rhs) {
    // The test looks at the native value of rhs, so an instance that holds an int passes as one.
    // (5).__add__(2.5) gives NotImplemented here, although 5 + 2.5 as an expression is 7.5.
    if ((owner == &kt_type_int || owner == &kt_type_bool) && !is_integer(kt_obj_native_of(rhs))) {
        return kt_const_notimplemented; // an int's methods take ints; the slot also answers for mixtures
    }
    return raw_slot(owner, op, lhs, rhs);
}

kt_obj_t compare(const kt_obj_type_t *owner, kt_binary_op_t op, kt_obj_t native, kt_obj_t other) {
    if (op == KT_BINARY_OP_EQUAL && native == other) {
        return kt_const_true;
    }
    if (op == KT_BINARY_OP_EQUAL || op == KT_BINARY_OP_NOT_EQUAL) {
        // Only a type flagged with EQ_HAS_NE is asked for != directly. For the others the slot is
        // asked for == and the answer is turned round below.
        if (op == KT_BINARY_OP_NOT_EQUAL && (owner->flags & KT_TYPE_FLAG_EQ_HAS_NE)) {
            return binary_slot(owner, op, native, other);
        }
        kt_obj_t eq = binary_slot(owner, KT_BINARY_OP_EQUAL, native, other);
        // NotImplemented has to leave before the negation, which would take its truth value and
        // turn a declined comparison into a plain bool.
        if (op == KT_BINARY_OP_EQUAL || eq == kt_const_notimplemented) {
            return eq;
        }
        return kt_obj_new_bool(!kt_obj_is_true(eq));
    }
    return binary_slot(owner, op, native, other);
}

// a.__radd__(b) is b + a as b's type computes it, when b is a built-in value: a Python class's
// own operator is not asked again.
kt_obj_t reflected(const kt_obj_type_t *owner, kt_binary_op_t op, kt_obj_t native, kt_obj_t other) {
    // The owner gets the first chance with the reflected operator itself; the operands are swapped
    // only when it declines.
    kt_obj_t r = binary_slot(owner, op, native, other);
    if (r != kt_const_notimplemented || (kt_obj_is_obj(other) && kt_obj_is_instance_type(kt_obj_get_type(other)))) {
        return r;
    }
    // Plain and reflected operators are numbered in two runs of the same order, so one fixed
    // distance leads from one to the other. For __rsub__, REVERSE_SUBTRACT becomes SUBTRACT, and
    // (5).__rsub__(8) comes to 8 - 5 = 3. A change of order in just one of the runs would pick a
    // wrong operator.
    kt_binary_op_t plain = (kt_binary_op_t)(op - (KT_BINARY_OP_REVERSE_OR - KT_BINARY_OP_OR));
    const kt_obj_type_t *other_type = kt_obj_get_type(other);
    if (kt_obj_is_small_int(other) || other == kt_const_false || other == kt_const_true) {
        other_type = &kt_type_int; // immediate values answer through int's slot
    }
    // The operands change places, so other is now on the left and its own type computes. raw_slot
    // is called, not binary_slot, so that int's slot may answer for a mixture: (1.5).__radd__(2)
    // becomes 2 + 1.5, which is 3.5.
    return raw_slot(other_type, plain, other, native);
}

kt_obj_t convert(kt_obj_t native, unsigned to) {
    // The conversion is a call of the type object itself. It is given the native value, not the
    // instance, so a subclass's own __int__ that calls int.__int__(self) is not entered again.
    const kt_obj_type_t *target = to == 0 ? &kt_type_int : to == 1 ? &kt_type_float : &kt_type_complex;
    return kt_call_function_1(KT_OBJ_FROM_PTR(target), native);
}

// int.__new__(cls, ...): a value of the native type, held by an instance when cls derives from it.
kt_obj_t native_new(const kt_obj_type_t *owner, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    // args[0] is the class to make, not a value; the count is tested first because an empty call
    // has no args[0] to read.
    if (n_args == 0 || !kt_obj_is_type(args[0])) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q.__new__(X): X is not a type object"), (qstr)owner->name);
    }
    const kt_obj_type_t *cls = (const kt_obj_type_t *)KT_OBJ_TO_PTR(args[0]);
    // A class is accepted in two ways: as a native type derived from owner, or as a Python class
    // whose native base derives from it. That base can be null, so it is tested before it is
    // compared.
    if (!kt_obj_type_is_subclass_fast(cls, owner) &&
        !(kt_obj_is_instance_type(cls) && kt_obj_class_native_base(cls) != nullptr &&
          kt_obj_type_is_subclass_fast(kt_obj_class_native_base(cls), owner))) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("%q.__new__(%q): %q is not a subtype of %q"), (qstr)owner->name,
                                (qstr)cls->name, (qstr)cls->name, (qstr)owner->name);
    }
    // special_method gives out __new__ only for a type with make_new, so the slot is there. The
    // class is stepped over: int.__new__(C, "ff", 16) has n_args 3, and int's constructor gets the
    // two that follow. Keyword pairs lie after the positional arguments and move along with them.
    kt_obj_t native = KT_OBJ_TYPE_GET_SLOT(owner, make_new)(owner, n_args - 1, n_kw, args + 1);
    if (!kt_obj_is_instance_type(cls)) {
        return native;
    }
    return kt_obj_new_instance_of_native(cls, native);
}

// The order of the tests matters. __new__ goes first because its first argument is a class and
// would fail as a self; then self is unwrapped; then __call__ and __init__ are served, which
// accept keywords, before the test that refuses them for the other kinds.
kt_obj_t slot_method_call(kt_obj_t self_in, size_t n_args, size_t n_kw, const kt_obj_t *args) {
    const kt_obj_type_t *owner = slot_method(self_in)->owner;
    const special_method_t &m = method_of(self_in);
    if (m.kind == KIND_NEW) {
        return native_new(owner, n_args, n_kw, args);
    }
    if (n_args == 0) {
        kt_raise_TypeError_varg(KT_ERROR_TEXT("descriptor '%q' of '%q' object needs an argument"), (qstr)m.name,
                                (qstr)owner->name);
    }
    kt_obj_t self = args[0];
    // Both forms are kept. Most branches work on the native value, but __init__, __format__, a
    // dict's subscription and the result of an in-place operator need the instance that was
    // passed.
    kt_obj_t native = native_self(self, owner);
    if (native == KT_OBJ_NULL) {
        raise_wrong_self(self_in, self);
    }
    // From here on n_args and args leave self out, which is what the counts checked below refer
    // to.
    --n_args;
    ++args;
    if (m.kind == KIND_CALL) {
        return KT_OBJ_TYPE_GET_SLOT(owner, call)(native, n_args, n_kw, args);
    }
    if (m.kind == KIND_INIT) {
        // A subclass's native object is made here, as by super().__init__().
        return kt_call_function_with_first(KT_OBJ_FROM_PTR(&kt_native_base_init_wrapper_obj), self, n_args, n_kw,
                                           args);
    }
    if (n_kw != 0) {
        kt_raise_TypeError(KT_ERROR_TEXT("function doesn't take keyword arguments"));
    }
    switch (m.kind) {
        case KIND_PRINT:
            check_arg_count(n_args, 0);
            return text_of(owner, native, (kt_print_kind_t)m.op);
        case KIND_FORMAT:
            check_arg_count(n_args, 1);
            return kt_obj_format_natively(self, native, args[0]);
        case KIND_UNARY:
            check_arg_count(n_args, 0);
            // The operator runs on the native value, so a subclass's __len__ that calls
            // list.__len__(self) does not end up calling itself.
            return kt_unary_op((kt_unary_op_t)m.op, native);
        case KIND_CONVERT:
            check_arg_count(n_args, 0);
            return convert(native, m.op);
        case KIND_INDEX:
            check_arg_count(n_args, 0);
            // Only the int and bool rows have __index__, so converting to int loses nothing: True
            // gives 1.
            return convert(native, 0);
        case KIND_COMPARE:
        case KIND_NOT_EQUAL:
            check_arg_count(n_args, 1);
            return compare(owner, (kt_binary_op_t)m.op, native, args[0]);
        case KIND_CONTAINS:
            check_arg_count(n_args, 1);
            // The in operator takes the item on the left and the container on the right, the
            // reverse of the method call: [1, 2].__contains__(2) runs 2 in [1, 2].
            return kt_binary_op(KT_BINARY_OP_IN, args[0], native);
        case KIND_BINARY:
            check_arg_count(n_args, 1);
            return binary_slot(owner, (kt_binary_op_t)m.op, native, args[0]);
        case KIND_REFLECTED:
            check_arg_count(n_args, 1);
            return reflected(owner, (kt_binary_op_t)m.op, native, args[0]);
        case KIND_INPLACE: {
            check_arg_count(n_args, 1);
            // A slot that changes the value in place returns that same value. Handing it on as it
            // is would make x += [1] rebind x from a list subclass's instance to the bare list
            // inside it.
            kt_obj_t r = binary_slot(owner, (kt_binary_op_t)m.op, native, args[0]);
            return r == native ? self : r; // the object changed is the instance
        }
        case KIND_SUBSCR: {
            // A store takes a key and a value, a load or delete the key alone.
            check_arg_count(n_args, m.op == 1 ? 2 : 1);
            // A dict subclass's missing key goes to its __missing__, which the dict looks for.
            kt_obj_t on = kt_obj_is_dict_or_ordereddict(native) ? self : native;
            // One slot does all three jobs and tells them apart by this argument: the sentinel
            // asks for a load, null for a delete, and any other object is the value to store.
            kt_obj_t value = m.op == 0 ? KT_OBJ_SENTINEL : m.op == 1 ? args[1] : KT_OBJ_NULL;
            kt_obj_t r = KT_OBJ_TYPE_GET_SLOT(owner, subscr)(on, args[0], value);
            if (r == KT_OBJ_NULL) {
                kt_raise_TypeError_varg(KT_ERROR_TEXT("'%q' object does not support item assignment"),
                                        (qstr)owner->name);
            }
            // Only a load has a result to give; a store or delete that succeeded answers None
            // whatever the slot returned.
            return m.op == 0 ? r : kt_const_none;
        }
        case KIND_ITER:
            check_arg_count(n_args, 0);
            return kt_getiter(native, nullptr);
        default: // KIND_NEXT
            check_arg_count(n_args, 0);
            return kt_call_function_1(KT_OBJ_FROM_PTR(&kt_iterator_next_obj), native);
    }
}

void slot_method_print(const kt_print_t *print, kt_obj_t self_in, kt_print_kind_t kind) {
    (void)kind;
    // For int's __add__ this prints <slot wrapper '__add__' of 'int' objects>.
    kt_printf(print, "<slot wrapper '%q' of '%q' objects>", (qstr)method_of(self_in).name,
              (qstr)slot_method(self_in)->owner->name);
}

void slot_method_attr(kt_obj_t self_in, qstr attr, kt_obj_t *dest) {
    // A non-null dest[0] means that an attribute is being stored or deleted. Leaving dest as it is
    // reports that nothing was done, so these attributes are read-only.
    if (dest[0] != KT_OBJ_NULL) {
        return;
    }
    if (attr == KT_QSTR___name__) {
        dest[0] = kt_obj_new_qstr(method_of(self_in).name);
    } else if (attr == KT_QSTR___objclass__) {
        dest[0] = KT_OBJ_FROM_PTR(slot_method(self_in)->owner);
    } else if (attr == KT_QSTR___qualname__) {
        // Joined from the two names at each request, for example list.__getitem__.
        vstr_t text;
        vstr_init(&text, 24);
        vstr_add_str(&text, qstr_str(slot_method(self_in)->owner->name));
        vstr_add_byte(&text, '.');
        vstr_add_str(&text, qstr_str(method_of(self_in).name));
        dest[0] = kt_obj_new_str_from_vstr(&text);
    }
}

} // namespace

// Found in a class, it binds to the instance as any method does.
KT_DEFINE_CONST_OBJ_TYPE(kt_type_slot_method, KT_QSTR_wrapper_descriptor, KT_TYPE_FLAG_METHOD_BINDS, call,
                         slot_method_call, print, slot_method_print, attr, slot_method_attr);

namespace {

kt_obj_t new_slot_method(const kt_obj_type_t *owner, size_t index) {
    // The allocation names kt_type_slot_method, which in turn names the functions above, so the
    // body has to come after both.
    slot_method_t *m = kt_obj_malloc(slot_method_t, &kt_type_slot_method);
    m->owner = owner;
    m->index = (uint16_t)index;
    return KT_OBJ_FROM_PTR(m);
}

// The method made for the native type t, or KT_OBJ_NULL when t has none of that name; None
// for the hash of an unhashable type.
kt_obj_t special_method(const kt_obj_type_t *t, qstr attr) {
    int i = method_index(attr);
    // The sign is tested first, since bit() of a negative index would shift out of range.
    if (i < 0 || !(methods_of(t) & bit((unsigned)i))) {
        return KT_OBJ_NULL;
    }
    if (attr == KT_QSTR___hash__ && hash_is_none(t)) {
        return kt_const_none;
    }
    // The masks give __new__ to every type, but only one with a make_new slot can run it. Null
    // here lets a caller that has a fallback go on to object's methods.
    if (special_methods[i].kind == KIND_NEW && !KT_OBJ_TYPE_HAS_SLOT(t, make_new)) {
        return KT_OBJ_NULL;
    }
    // Nothing is cached: each lookup allocates a new object, so list.__len__ is list.__len__ is
    // false.
    return new_slot_method(t, (size_t)i);
}

// object's own methods (object.__init__, __setattr__, ...), as found from a class or an object.
bool object_method(kt_obj_t obj, kt_obj_t cls, qstr attr, kt_obj_t *dest) {
    kt_map_elem_t *e = kt_map_lookup(&KT_OBJ_TYPE_GET_SLOT(&kt_type_object, locals_dict)->map, kt_obj_new_qstr(attr),
                                     KT_MAP_LOOKUP);
    if (e == nullptr) {
        return false;
    }
    // A class method binds to the class it is found from.
    kt_obj_t bind = kt_obj_is_exact_type(e->value, &kt_type_classmethod) ? cls : obj;
    kt_convert_member_lookup(bind, &kt_type_object, e->value, dest);
    return true;
}

} // namespace

bool kt_obj_special_method_of(kt_obj_t obj, qstr attr, kt_obj_t *dest) {
    const kt_obj_type_t *t = kt_obj_get_type(obj);
    // The type's own method has to be tried before object's table, which holds general versions of
    // some of the same names, __init__ among them.
    kt_obj_t m = special_method(t, attr);
    if (m != KT_OBJ_NULL) {
        dest[0] = m;
        dest[1] = m == kt_const_none ? KT_OBJ_NULL : obj;
        return true;
    }
    return object_method(obj, KT_OBJ_FROM_PTR(t), attr, dest);
}

bool kt_obj_special_method_of_class(const kt_obj_type_t *cls, qstr attr, kt_obj_t *dest) {
    // For a Python class it is the native base that has slots to run, so L.append's neighbours
    // such as L.__len__ for class L(list) come from list. A class without a native base gives
    // null, and object is left out because its methods are real entries in its own table.
    const kt_obj_type_t *native = kt_obj_is_instance_type(cls) ? kt_obj_class_native_base(cls) : cls;
    if (native != nullptr && native != &kt_type_object) {
        kt_obj_t m = special_method(native, attr);
        if (m != KT_OBJ_NULL) {
            dest[0] = m;
            return true;
        }
    }
    // The fallback is given cls as asked for, not its native base, so a class method of object
    // binds to the class it was looked up on. With no object to bind, null is passed in its place.
    return object_method(KT_OBJ_NULL, KT_OBJ_FROM_PTR(cls), attr, dest);
}

bool kt_obj_special_method_for_super(const kt_obj_type_t *native, kt_obj_t obj, qstr attr, kt_obj_t *dest) {
    // Only the given native type is searched. A miss is reported as false, without the fallback to
    // object's methods that the two functions above have.
    kt_obj_t m = special_method(native, attr);
    if (m == KT_OBJ_NULL) {
        return false;
    }
    dest[0] = m;
    // __new__ takes the class itself; a hash of None is no method.
    dest[1] = m == kt_const_none || attr == KT_QSTR___new__ ? KT_OBJ_NULL : obj;
    return true;
}

// Adds a type's special methods to a dict that may already have entries; one that is there under
// the same name is kept.
void kt_obj_special_methods_into(const kt_obj_type_t *type, kt_obj_t dict) {
    uint64_t methods = methods_of(type);
    kt_map_t *map = kt_obj_dict_get_map(dict);
    for (size_t i = 0; i < n_special_methods; ++i) {
        if (!(methods & bit((unsigned)i))) {
            continue;
        }
        kt_obj_t key = kt_obj_new_qstr(special_methods[i].name);
        // This can be null although the bit is set, for __new__ of a type without make_new, and
        // such a name is left out. The None that stands for the __hash__ of an unhashable type is
        // entered like a method.
        kt_obj_t m = special_method(type, special_methods[i].name);
        if (m != KT_OBJ_NULL && kt_map_lookup(map, key, KT_MAP_LOOKUP) == nullptr) {
            kt_map_lookup(map, key, KT_MAP_LOOKUP_ADD_IF_NOT_FOUND)->value = m;
        }
    }
}
