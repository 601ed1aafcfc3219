#!/usr/bin/env python3
"""kty.py: reads, checks, lists and writes Lodestone precompiled module files (.kty).

    kty.py dump FILE.kty                  a listing of the file (asm reads it back)
    kty.py check FILE.kty...              structure and stack checks; status 1 when one fails
    kty.py asm FILE.kasm -o OUT.kty       writes the file a listing describes
    kty.py rewrite FILE.kty -o OUT.kty [--resize]
                                          decodes and encodes again; --resize recomputes every
                                          block's state and handler counts from its code

A second implementation of the format, in Python only and independent of the firmware's C++:
it checks what ketch-compile writes and writes files the firmware must accept. Layout:

    header       'L', version 6, features (sub-version 3, architecture 0), small-int bits 31
    n_qstr n_obj variable-length numbers (7-bit groups, most significant first)
    qstrs        v: odd = static qstr v >> 1; even = text of v >> 1 bytes, then a terminator
    constants    a type byte and its payload (1-4 none, false, true, ellipsis; 5 str and 6
                 bytes: length, bytes, terminator; 7 int, 8 float, 9 complex: length, text;
                 10 tuple: count, items)
    code         pre-order: kind_len (kind in bits 0-1, children in bit 2, length from bit 3),
                 the code block, and with children their count, then each child

A code block: prelude signature, prelude size, code info (name, parameter names, extras, line
table), cell list, instructions. The extras are there when a zero byte follows the parameter
names: a flags number, then with flag 1 the qstr index of the qualified name's prefix (the
enclosing scope's; flag 4: joined by "." as in a class, else by ".<locals>."), with flag 2 the
locals table (a count, then per variable its local number times two, plus one for a cell, and
the qstr index of its name). Jump offsets count from the end of their operand; for UNWIND_JUMP,
from the end of the whole instruction (after its count byte), as this system writes them.

A listing has one item per line; nesting (tuple items, child blocks) is by indentation:

    kty L 6 3 31
    qstr 7                  a static qstr by number, or
    qstr 'text'             one with text
    const int 123           none, false, true, ellipsis; str 'x'; bytes b'x'; int, float and
    const tuple 2           complex with their text; tuple N with N items indented below
    code
      sig state=2 exc=0 flags=0x00 args=0 kwonly=0 defaults=0    (or: sig auto flags=...)
      name 0                qstr index of the block's name
      params 1 2            qstr indexes of the parameter names
      qualname 3 member     qualified name's prefix, "member" for "." (nested blocks only)
      locals 0:1 3:'x'      the locals table: slot code:qstr (may be absent)
      lines 02 41           the line-number table's bytes in hex (may be empty)
      cells 0               local numbers of the cell variables
      0 LOAD_NONE           label (any token), opcode, operands; a jump's operand is a label
      1 RETURN_VALUE
      code                  children follow the instructions, indented

In instructions a qstr operand may also be written 'text' (the table gets the entry when it
lacks it); "w2" after a jump keeps its two-byte form; "raw=HEX" gives an instruction's bytes.
"""

import argparse
import ast
import sys

# ---- The format's fixed tables ---------------------------------------------------------------

# The static qstr pool, numbers 0-216 (0 is no string).
STATIC_QSTRS = [
    '', '', '__dir__', '\n', ' ', '*', '/', '<module>', '_', '__call__', '__class__',
    '__delitem__', '__enter__', '__exit__', '__getattr__', '__getitem__', '__hash__', '__init__',
    '__int__', '__iter__', '__len__', '__main__', '__module__', '__name__', '__new__', '__next__',
    '__qualname__', '__repr__', '__setitem__', '__str__', 'ArithmeticError', 'AssertionError',
    'AttributeError', 'BaseException', 'EOFError', 'Ellipsis', 'Exception', 'GeneratorExit',
    'ImportError', 'IndentationError', 'IndexError', 'KeyError', 'KeyboardInterrupt', 'LookupError',
    'MemoryError', 'NameError', 'NoneType', 'NotImplementedError', 'OSError', 'OverflowError',
    'RuntimeError', 'StopIteration', 'SyntaxError', 'SystemExit', 'TypeError', 'ValueError',
    'ZeroDivisionError', 'abs', 'all', 'any', 'append', 'args', 'bool', 'builtins', 'bytearray',
    'bytecode', 'bytes', 'callable', 'chr', 'classmethod', 'clear', 'close', 'const', 'copy',
    'count', 'dict', 'dir', 'divmod', 'end', 'endswith', 'eval', 'exec', 'extend', 'find',
    'format', 'from_bytes', 'get', 'getattr', 'globals', 'hasattr', 'hash', 'id', 'index',
    'insert', 'int', 'isalpha', 'isdigit', 'isinstance', 'islower', 'isspace', 'issubclass',
    'isupper', 'items', 'iter', 'join', 'key', 'keys', 'len', 'list', 'little', 'locals', 'lower',
    'lstrip', 'main', 'map', 'ketch', 'next', 'object', 'open', 'ord', 'pop', 'popitem', 'pow',
    'print', 'range', 'read', 'readinto', 'readline', 'remove', 'replace', 'repr', 'reverse',
    'rfind', 'rindex', 'round', 'rsplit', 'rstrip', 'self', 'send', 'sep', 'set', 'setattr',
    'setdefault', 'sort', 'sorted', 'split', 'start', 'startswith', 'staticmethod', 'step', 'stop',
    'str', 'strip', 'sum', 'super', 'throw', 'to_bytes', 'tuple', 'type', 'update', 'upper',
    'utf-8', 'value', 'values', 'write', 'zip', '<dictcomp>', '<genexpr>', '<lambda>', '<listcomp>',
    '<setcomp>', '__abs__', '__add__', '__and__', '__bool__', '__complex__', '__contains__',
    '__delete__', '__divmod__', '__eq__', '__float__', '__floordiv__', '__ge__', '__get__', '__gt__',
    '__iadd__', '__invert__', '__isub__', '__le__', '__lshift__', '__lt__', '__matmul__', '__mod__',
    '__mul__', '__ne__', '__neg__', '__or__', '__pos__', '__pow__', '__radd__', '__rand__',
    '__rfloordiv__', '__rlshift__', '__rmatmul__', '__rmod__', '__rmul__', '__ror__', '__rpow__',
    '__rrshift__', '__rshift__', '__rsub__', '__rtruediv__', '__rxor__', '__set__', '__sub__',
    '__truediv__', '__xor__',
]
assert len(STATIC_QSTRS) == 217

MAGIC, MAGIC_PLAIN, VERSION, SUB_VERSION, SMALL_INT_BITS = 0x4C, 0x4B, 6, 3, 31

NONE, FALSE, TRUE, ELLIPSIS, STR, BYTES, INT, FLOAT, COMPLEX, TUPLE = range(1, 11)
CONST_NAMES = {NONE: 'none', FALSE: 'false', TRUE: 'true', ELLIPSIS: 'ellipsis', STR: 'str',
               BYTES: 'bytes', INT: 'int', FLOAT: 'float', COMPLEX: 'complex', TUPLE: 'tuple'}
CONST_TYPES = {v: k for k, v in CONST_NAMES.items()}

FLAG_GENERATOR, FLAG_VARKEYWORDS, FLAG_VARARGS = 0x01, 0x02, 0x04

# Operand kinds: q qstr index, u unsigned, s signed small int, c constant index, ch child index,
# chb child index and a byte, J signed jump, j unsigned jump, Jb signed jump and a byte.
# Stack: the fixed net change; 'n' forms depend on the operand (see stack_effect).
OPS = {}


def _op(value, name, arg, stack):
    OPS[value] = (name, arg, stack)


for _v, _n, _a, _s in [
        (0x10, 'LOAD_STRING', 'q', 1), (0x11, 'LOAD_NAME', 'q', 1), (0x12, 'LOAD_GLOBAL', 'q', 1),
        (0x13, 'LOAD_ATTR', 'q', 0), (0x14, 'LOAD_METHOD', 'q', 1), (0x15, 'LOAD_SUPER_METHOD', 'q', -1),
        (0x16, 'STORE_NAME', 'q', -1), (0x17, 'STORE_GLOBAL', 'q', -1), (0x18, 'STORE_ATTR', 'q', -2),
        (0x19, 'DELETE_NAME', 'q', 0), (0x1A, 'DELETE_GLOBAL', 'q', 0), (0x1B, 'IMPORT_NAME', 'q', -1),
        (0x1C, 'IMPORT_FROM', 'q', 1),
        (0x20, 'MAKE_CLOSURE', 'chb', '1-n'), (0x21, 'MAKE_CLOSURE_DEFAULTS', 'chb', '-1-n'),
        (0x22, 'LOAD_SMALL_INT', 's', 1), (0x23, 'LOAD_CONST_OBJ', 'c', 1), (0x24, 'LOAD_LOCAL', 'u', 1),
        (0x25, 'LOAD_CELL', 'u', 1), (0x26, 'STORE_LOCAL', 'u', -1), (0x27, 'STORE_CELL', 'u', -1),
        (0x28, 'DELETE_LOCAL', 'u', 0), (0x29, 'DELETE_CELL', 'u', 0), (0x2A, 'BUILD_TUPLE', 'u', '1-n'),
        (0x2B, 'BUILD_LIST', 'u', '1-n'), (0x2C, 'BUILD_DICT', 'u', 1), (0x2D, 'BUILD_SET', 'u', '1-n'),
        (0x2E, 'BUILD_SLICE', 'u', '1-n'), (0x2F, 'COMPREHENSION_STORE', 'u', 'comp'),
        (0x30, 'UNPACK_SEQUENCE', 'u', 'n-1'), (0x31, 'UNPACK_STARRED', 'u', 'unpack'),
        (0x32, 'MAKE_FUNCTION', 'ch', 1), (0x33, 'MAKE_FUNCTION_DEFAULTS', 'ch', -1),
        (0x34, 'CALL_FUNCTION', 'u', 'call0'), (0x35, 'CALL_FUNCTION_STAR', 'u', 'call1'),
        (0x36, 'CALL_METHOD', 'u', 'call1'), (0x37, 'CALL_METHOD_STAR', 'u', 'call2'),
        (0x38, 'CALL_INTRINSIC_1', 'u', 0), (0x39, 'CALL_INTRINSIC_2', 'u', -1),
        (0x40, 'UNWIND_JUMP', 'Jb', 0), (0x42, 'JUMP', 'J', 0), (0x43, 'POP_JUMP_IF_TRUE', 'J', -1),
        (0x44, 'POP_JUMP_IF_FALSE', 'J', -1), (0x45, 'JUMP_IF_TRUE_OR_POP', 'j', -1),
        (0x46, 'JUMP_IF_FALSE_OR_POP', 'j', -1), (0x47, 'SETUP_WITH', 'j', 2), (0x48, 'SETUP_EXCEPT', 'j', 0),
        (0x49, 'SETUP_FINALLY', 'j', 0), (0x4A, 'POP_EXCEPT_JUMP', 'j', 0), (0x4B, 'FOR_ITER', 'j', 1),
        (0x50, 'LOAD_FALSE', None, 1), (0x51, 'LOAD_NONE', None, 1), (0x52, 'LOAD_TRUE', None, 1),
        (0x53, 'LOAD_NULL', None, 1), (0x54, 'LOAD_BUILD_CLASS', None, 1), (0x55, 'LOAD_SUBSCR', None, -1),
        (0x56, 'STORE_SUBSCR', None, -3), (0x57, 'DUP_TOP', None, 1), (0x58, 'DUP_TOP_TWO', None, 2),
        (0x59, 'POP_TOP', None, -1), (0x5A, 'ROT_TWO', None, 0), (0x5B, 'ROT_THREE', None, 0),
        (0x5C, 'WITH_CLEANUP', None, -2), (0x5D, 'END_FINALLY', None, -1), (0x5E, 'GET_ITER', None, 0),
        (0x5F, 'GET_ITER_STACK', None, 3), (0x62, 'STORE_MAP', None, -2), (0x63, 'RETURN_VALUE', None, -1),
        (0x64, 'RAISE_LAST', None, 0), (0x65, 'RAISE_OBJ', None, -1), (0x66, 'RAISE_FROM', None, -2),
        (0x67, 'YIELD_VALUE', None, 0), (0x68, 'YIELD_FROM', None, -1), (0x69, 'IMPORT_STAR', None, -1)]:
    _op(_v, _n, _a, _s)
# Opcodes with their operand folded in: (first value, count, name, stack).
MULTI = [(0x70, 64, 'LOAD_SMALL_INT_MULTI', 1), (0xB0, 16, 'LOAD_LOCAL_MULTI', 1),
         (0xC0, 16, 'STORE_LOCAL_MULTI', -1), (0xD0, 4, 'UNARY_OP_MULTI', 0), (0xD7, 35, 'BINARY_OP_MULTI', -1)]
MULTI_BY_NAME = {m[2]: m for m in MULTI}
# The runtime helpers CALL_INTRINSIC_1 and CALL_INTRINSIC_2 name by number.
INTRINSICS = {'CALL_INTRINSIC_1': ['LIST_TO_TUPLE', 'MATCH_SEQUENCE_LEN', 'MATCH_MAPPING', 'EXCEPT_STAR_ENTER',
                                   'ASYNC_GEN_WRAP'],
              'CALL_INTRINSIC_2': ['MATCH_KEYS', 'MATCH_CLASS', 'MAPPING_REST', 'EXCEPT_STAR_SPLIT',
                                   'EXCEPT_STAR_RERAISE']}
OPS_BY_NAME = {v[0]: k for k, v in OPS.items()}
BINARY_EXCEPTION_MATCH = 8


def multi_of(op):
    for first, count, name, stack in MULTI:
        if first <= op < first + count:
            return name, op - first, stack
    return None


def multi_operand(name, folded):
    """The operand shown for a folded opcode: the integer for LOAD_SMALL_INT_MULTI."""
    return folded - 16 if name == 'LOAD_SMALL_INT_MULTI' else folded


class KtyError(Exception):
    pass


# ---- Numbers ------------------------------------------------------------------------------------

def enc_uint(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.append(0x80 | (v & 0x7F))
        v >>= 7
    return bytes(reversed(out))


def enc_sint(v):
    groups = []
    while True:
        groups.append(v & 0x7F)
        v >>= 7
        if (v == 0 and not groups[-1] & 0x40) or (v == -1 and groups[-1] & 0x40):
            break
    groups.reverse()
    return bytes([g | 0x80 for g in groups[:-1]] + [groups[-1]])


class Reader:
    def __init__(self, data, what='file'):
        self.data, self.pos, self.what = data, 0, what

    def byte(self):
        if self.pos >= len(self.data):
            raise KtyError('%s ends early' % self.what)
        b = self.data[self.pos]
        self.pos += 1
        return b

    def take(self, n):
        if n > len(self.data) - self.pos:
            raise KtyError('%s ends early' % self.what)
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def uint(self):
        v = 0
        for i in range(5):
            b = self.byte()
            v = (v << 7) | (b & 0x7F)
            if not b & 0x80:
                if v > 0xFFFFFFFF:
                    raise KtyError('number beyond 32 bits')
                return v
        raise KtyError('number beyond 32 bits')

    def sint(self):
        first = self.data[self.pos] if self.pos < len(self.data) else 0
        v = -1 if first & 0x40 else 0
        for i in range(5):
            b = self.byte()
            v = (v << 7) | (b & 0x7F)
            if not b & 0x80:
                return v
        raise KtyError('number beyond 32 bits')


# ---- Code blocks ----------------------------------------------------------------------------------

class Sig:
    FIELDS = ('state', 'exc', 'flags', 'args', 'kwonly', 'defaults')

    def __init__(self, state=1, exc=0, flags=0, args=0, kwonly=0, defaults=0):
        self.state, self.exc, self.flags, self.args, self.kwonly, self.defaults = state, exc, flags, args, kwonly, defaults

    def encode(self):
        s, e, f, a, k, d = self.state - 1, self.exc, self.flags & 0x3F, self.args, self.kwonly, self.defaults
        out = [((s & 0xF) << 3) | ((e & 1) << 2) | (a & 3)]
        s, e, a = s >> 4, e >> 1, a >> 2
        while s or e or f or a or k or d:
            out[-1] |= 0x80
            out.append(((f & 1) << 6) | ((s & 3) << 4) | ((k & 1) << 3) | ((a & 1) << 2) | ((e & 1) << 1) | (d & 1))
            s, e, f, a, k, d = s >> 2, e >> 1, f >> 1, a >> 1, k >> 1, d >> 1
        return bytes(out)

    @staticmethod
    def decode(r):
        z = r.byte()
        s, e, f, a, k, d = (z >> 3) & 0xF, (z >> 2) & 1, 0, z & 3, 0, 0
        n = 0
        while z & 0x80:
            z = r.byte()
            f |= ((z >> 6) & 1) << n
            s |= ((z >> 4) & 3) << (4 + 2 * n)
            k |= ((z >> 3) & 1) << n
            a |= ((z >> 2) & 1) << (2 + n)
            e |= ((z >> 1) & 1) << (1 + n)
            d |= (z & 1) << n
            n += 1
        return Sig(s + 1, e, f, a, k, d)

    def text(self):
        return 'state=%d exc=%d flags=0x%02x args=%d kwonly=%d defaults=%d' % (
            self.state, self.exc, self.flags, self.args, self.kwonly, self.defaults)


def enc_prelude_size(n_info, n_cell):
    out = []
    while True:
        z = ((n_info & 0x3F) << 1) | (n_cell & 1)
        n_info, n_cell = n_info >> 6, n_cell >> 1
        more = bool(n_info or n_cell)
        out.append(z | (0x80 if more else 0))
        if not more:
            return bytes(out)


def dec_prelude_size(r):
    n_info = n_cell = n = 0
    while True:
        z = r.byte()
        n_cell |= (z & 1) << n
        n_info |= ((z >> 1) & 0x3F) << (6 * n)
        n += 1
        if not z & 0x80:
            return n_info, n_cell


JUMP_KINDS = ('J', 'j', 'Jb')


def arg_kind(op):
    return None if multi_of(op) else OPS[op][1]


def jump_fits_short(kind, rel):
    return (0 <= rel <= 127) if kind == 'j' else (-64 <= rel <= 63)


class Insn:
    """One instruction: its label (the offset it had in the file, or a name in a listing), the
    opcode and its operands (a jump's first operand is its target's label). wide keeps a jump's
    two-byte form; raw, when set, is the instruction's bytes as they stand."""

    def __init__(self, label, op, args, wide=False, raw=None):
        self.label, self.op, self.args, self.wide, self.raw = label, op, args, wide, raw
        self.offset = self.size = 0

    def name(self):
        m = multi_of(self.op)
        return m[0] if m else OPS[self.op][0]

    def kind(self):
        return arg_kind(self.op)


def decode_insns(code):
    r = Reader(code, 'instructions')
    insns = []
    while r.pos < len(code):
        at = r.pos
        op = r.byte()
        if op not in OPS and not multi_of(op):
            raise KtyError('byte 0x%02x at %d is not an opcode' % (op, at))
        kind = arg_kind(op)
        args, wide = [], False
        if kind in ('q', 'u', 'c', 'ch'):
            args = [r.uint()]
        elif kind == 'chb':
            args = [r.uint(), r.byte()]
        elif kind == 's':
            args = [r.sint()]
        elif kind in JUMP_KINDS:
            b0 = r.byte()
            v = b0
            if b0 & 0x80:
                v = (b0 & 0x7F) | (r.byte() << 7)
                wide = True
            if kind != 'j':
                v -= 0x4000 if wide else 0x40
            args = [v] + ([r.byte()] if kind == 'Jb' else [])
        else:
            m = multi_of(op)
            if m:
                args = [multi_operand(m[0], m[1])]
        insn = Insn(at, op, args, wide)
        insn.offset, insn.size = at, r.pos - at
        insn.raw = code[at:r.pos]
        insns.append(insn)
    starts = {i.offset for i in insns}
    for i in insns:
        if i.kind() in JUMP_KINDS:
            target = i.offset + i.size + i.args[0]
            if target not in starts:
                raise KtyError('jump at %d lands at %d, not on an instruction' % (i.offset, target))
            i.args[0] = target
    for i in insns:
        # The canonical encoding is kept unless the file's bytes differ from it.
        if encode_insn(i, i.args[0] - (i.offset + i.size) if i.kind() in JUMP_KINDS else 0) == i.raw:
            i.raw = None
    return insns


def encode_insn(i, rel=0):
    if i.raw is not None:
        return i.raw
    out = bytes([i.op])
    kind = i.kind()
    if kind in ('q', 'u', 'c', 'ch'):
        out += enc_uint(i.args[0])
    elif kind == 'chb':
        out += enc_uint(i.args[0]) + bytes([i.args[1]])
    elif kind == 's':
        out += enc_sint(i.args[0])
    elif kind in JUMP_KINDS:
        if i.wide:
            v = rel + (0x4000 if kind != 'j' else 0)
            if not 0 <= v <= 0x7FFF:
                raise KtyError('jump too far')
            out += bytes([0x80 | (v & 0x7F), v >> 7])
        else:
            out += bytes([rel + (0x40 if kind != 'j' else 0)])
        if kind == 'Jb':
            out += bytes([i.args[1]])
    return out


def encode_insns(insns):
    """Offsets and jump widths, then the bytes: a jump is short unless marked wide or too far;
    jumps that do not fit grow until nothing changes (they only grow, so this ends)."""
    wide = {id(i): i.wide for i in insns}
    while True:
        offset = 0
        for i in insns:
            i.offset = offset
            if i.raw is None and i.kind() in JUMP_KINDS:
                i.size = 1 + (2 if wide[id(i)] else 1) + (1 if i.kind() == 'Jb' else 0)
            else:
                i.size = len(encode_insn(i))
            offset += i.size
        at = {i.label: i.offset for i in insns}
        grew = False
        for i in insns:
            if i.raw is None and i.kind() in JUMP_KINDS:
                if i.args[0] not in at:
                    raise KtyError('no instruction has the label %s' % (i.args[0],))
                if not wide[id(i)] and not jump_fits_short(i.kind(), at[i.args[0]] - (i.offset + i.size)):
                    wide[id(i)] = grew = True
        if not grew:
            break
    out = b''
    for i in insns:
        was = i.wide
        i.wide = wide[id(i)]
        rel = at[i.args[0]] - (i.offset + i.size) if i.raw is None and i.kind() in JUMP_KINDS else 0
        out += encode_insn(i, rel)
        i.wide = was
    return out


# The optional part of a block's code info after the parameter names (no line step starts
# with a zero byte).
EXTRAS_MARK = 0x00
EXTRA_QUALNAME = 0x01
EXTRA_LOCALS = 0x02
EXTRA_MEMBER = 0x04


class Code:
    def __init__(self):
        self.sig = Sig()
        self.sig_raw = None   # the signature's bytes when they are not its shortest form
        self.size_raw = None  # the same for the prelude size
        self.auto_sig = False
        self.name = 0
        self.params = []
        self.qualname = None  # qstr index of the qualified name's prefix, or None
        self.qualname_member = False
        self.local_names = None  # [(slot code, qstr index)], or None
        self.lines = b''
        self.cells = []
        self.insns = []
        self.children = []

    @staticmethod
    def decode(block):
        c = Code()
        r = Reader(block, 'code block')
        c.sig = Sig.decode(r)
        if c.sig.encode() != block[:r.pos]:
            c.sig_raw = block[:r.pos]
        start = r.pos
        n_info, n_cell = dec_prelude_size(r)
        if enc_prelude_size(n_info, n_cell) != block[start:r.pos]:
            c.size_raw = block[start:r.pos]
        info = Reader(r.take(n_info), 'code info')
        c.name = info.uint()
        c.params = [info.uint() for _ in range(c.sig.args + c.sig.kwonly)]
        if info.pos < len(info.data) and info.data[info.pos] == EXTRAS_MARK:
            info.byte()
            extras = info.uint()
            if extras & EXTRA_QUALNAME:
                c.qualname = info.uint()
                c.qualname_member = bool(extras & EXTRA_MEMBER)
            if extras & EXTRA_LOCALS:
                c.local_names = [(info.uint(), info.uint()) for _ in range(info.uint())]
        c.lines = info.data[info.pos:]
        c.cells = list(r.take(n_cell))
        c.insns = decode_insns(block[r.pos:])
        return c

    def encode_extras(self):
        flags = (EXTRA_QUALNAME if self.qualname is not None else 0) | (EXTRA_LOCALS if self.local_names is not None else 0)
        if self.qualname is not None and self.qualname_member:
            flags |= EXTRA_MEMBER
        if not flags:
            return b''
        out = bytes([EXTRAS_MARK]) + enc_uint(flags)
        if self.qualname is not None:
            out += enc_uint(self.qualname)
        if self.local_names is not None:
            out += enc_uint(len(self.local_names)) + b''.join(enc_uint(a) + enc_uint(b) for a, b in self.local_names)
        return out

    def encode(self):
        info = enc_uint(self.name) + b''.join(enc_uint(p) for p in self.params) + self.encode_extras() + self.lines
        sig = self.sig_raw if self.sig_raw is not None else self.sig.encode()
        size = self.size_raw if self.size_raw is not None else enc_prelude_size(len(info), len(self.cells))
        return sig + size + info + bytes(self.cells) + encode_insns(self.insns)


# ---- Files ---------------------------------------------------------------------------------------

class Const:
    def __init__(self, type_, payload=None):
        self.type, self.payload = type_, payload   # bytes (texts), a list (tuple items) or None


class Kty:
    def __init__(self):
        self.header = bytes([MAGIC, VERSION, SUB_VERSION, SMALL_INT_BITS])
        self.qstrs = []   # ints (static numbers) or bytes (texts)
        self.consts = []
        self.root = None

    def qstr_text(self, i):
        q = self.qstrs[i]
        return STATIC_QSTRS[q] if isinstance(q, int) else q.decode('utf-8', 'replace')


def check_header(h):
    """The header checks, in their order, with the role of the message each gives."""
    if h[0] == MAGIC_PLAIN:
        raise KtyError('a plain Ketch file')
    if h[0] != MAGIC or h[1] != VERSION:
        raise KtyError('incompatible file')
    arch = (h[2] >> 2) & 0x2F
    if arch and (h[2] & 3) != SUB_VERSION:
        raise KtyError('incompatible file')
    if h[3] > SMALL_INT_BITS:
        raise KtyError('incompatible file')
    if arch:
        raise KtyError('native code is not supported')
    if h[2] & 0x40:
        raise KtyError('incompatible file')


def read_const(r):
    t = r.byte()
    if t in (NONE, FALSE, TRUE, ELLIPSIS):
        return Const(t)
    if t == TUPLE:
        return Const(t, [read_const(r) for _ in range(r.uint())])
    text = r.take(r.uint())
    if t in (STR, BYTES):
        r.byte()
    return Const(t, text)


def read_code(r):
    kind_len = r.uint()
    if kind_len & 3:
        raise KtyError('incompatible file (code of kind %d)' % (kind_len & 3))
    c = Code.decode(r.take(kind_len >> 3))
    if kind_len & 4:
        c.children = [read_code(r) for _ in range(r.uint())]
    return c


def read_kty(data):
    r = Reader(data)
    k = Kty()
    k.header = r.take(4)
    check_header(k.header)
    n_qstr, n_obj = r.uint(), r.uint()
    for _ in range(n_qstr):
        v = r.uint()
        if v & 1:
            if v >> 1 >= len(STATIC_QSTRS):
                raise KtyError('static qstr %d beyond the pool' % (v >> 1))
            k.qstrs.append(v >> 1)
        else:
            k.qstrs.append(r.take(v >> 1))
            r.byte()
    k.consts = [read_const(r) for _ in range(n_obj)]
    k.root = read_code(r)
    return k


def write_const(c):
    out = bytes([c.type])
    if c.type == TUPLE:
        return out + enc_uint(len(c.payload)) + b''.join(write_const(i) for i in c.payload)
    if c.payload is None:
        return out
    return out + enc_uint(len(c.payload)) + c.payload + (b'\0' if c.type in (STR, BYTES) else b'')


def write_code(c):
    if c.auto_sig:
        size_sig(c)
    block = c.encode()
    out = enc_uint((len(block) << 3) | (4 if c.children else 0)) + block
    if c.children:
        out += enc_uint(len(c.children)) + b''.join(write_code(ch) for ch in c.children)
    return out


def write_kty(k):
    out = bytes(k.header) + enc_uint(len(k.qstrs)) + enc_uint(len(k.consts))
    for q in k.qstrs:
        out += enc_uint(2 * q + 1) if isinstance(q, int) else enc_uint(2 * len(q)) + q + b'\0'
    return out + b''.join(write_const(c) for c in k.consts) + write_code(k.root)


# ---- Checks ----------------------------------------------------------------------------------------

def stack_effect(insn):
    """Net change of the stack for the instructions that need no special handling."""
    m = multi_of(insn.op)
    if m:
        return m[2]
    s = OPS[insn.op][2]
    if isinstance(s, int):
        return s
    a = insn.args[0]
    n_pos, n_kw = a & 0xFF, (a >> 8) & 0xFF
    return {'1-n': 1 - (insn.args[1] if insn.kind() == 'chb' else a),
            '-1-n': -1 - insn.args[1] if insn.kind() == 'chb' else 0,
            'n-1': a - 1,
            'unpack': n_pos + n_kw,
            'comp': -2 if (a & 3) == 1 else -1,
            'call0': -(n_pos + 2 * n_kw),
            'call1': -(1 + n_pos + 2 * n_kw),
            'call2': -(2 + n_pos + 2 * n_kw)}[s]


def locals_used(c):
    """One more than the highest local number the block uses."""
    n = c.sig.args + c.sig.kwonly + bool(c.sig.flags & FLAG_VARARGS) + bool(c.sig.flags & FLAG_VARKEYWORDS)
    for cell in c.cells:
        n = max(n, cell + 1)
    for i in c.insns:
        m = multi_of(i.op)
        if m and m[0] in ('LOAD_LOCAL_MULTI', 'STORE_LOCAL_MULTI'):
            n = max(n, i.args[0] + 1)
        elif i.name() in ('LOAD_LOCAL', 'STORE_LOCAL', 'DELETE_LOCAL', 'LOAD_CELL', 'STORE_CELL', 'DELETE_CELL'):
            n = max(n, i.args[0] + 1)
    return n


# What a stack slot may hold, for its size: a value, the exception an except handler was
# entered with, or a finally slot holding None or an exception (one word each), or a finally
# slot an unwinding jump or a return entered (a marker of two words: the destination or value,
# then a small int). Paths that meet keep the larger kind.
VALUE, EXCEPTION, FINALLY, MARKER = 0, 1, 2, 3


class Flow:
    """The stack depth along every path of one block. A state is the stack, one of VALUE,
    EXCEPTION, FINALLY and MARKER per slot, and the handler entries (kind, target offset, stack depth when
    set up). Returns the most words the stack takes and the most handler entries at once."""

    def __init__(self, c):
        self.c = c
        encode_insns(c.insns)  # offsets and sizes as they will be written
        self.at = {i.offset: n for n, i in enumerate(c.insns)}
        self.label_at = {i.label: i.offset for i in c.insns}
        self.states = {}
        self.work = []
        self.max_words = 0
        self.max_exc = 0

    def fail(self, offset, what):
        raise KtyError('%s at %d' % (what, offset))

    def words(self, stack, extra=0):
        w = sum(2 if slot == MARKER else 1 for slot in stack) + extra
        self.max_words = max(self.max_words, w)
        return w

    def flow(self, offset, stack, exc, source):
        if offset not in self.at:
            self.fail(source, 'jump to %d, not an instruction' % offset)
        key = (tuple(stack), tuple(exc))
        old = self.states.get(offset)
        if old is None:
            self.states[offset] = key
            self.work.append(offset)
            return
        if len(old[0]) != len(stack) or old[1] != key[1]:
            self.fail(source, 'paths meet at %d with different stacks or handlers' % offset)
        merged = tuple(max(a, b) for a, b in zip(old[0], stack))
        if merged != old[0]:
            self.states[offset] = (merged, old[1])
            self.work.append(offset)

    def raise_edge(self, offset, stack, exc):
        for n in range(len(exc) - 1, -1, -1):
            kind, target, setup = exc[n]
            if target > offset:
                if setup > len(stack):
                    self.fail(offset, 'an exception restores a stack that is gone')
                slot = EXCEPTION if kind == 'except' else FINALLY
                self.flow(target, list(stack[:setup]) + [slot], exc[:n + 1], offset)
                return

    def unwind(self, offset, stack, exc, dest, count):
        """An unwinding jump, with each finally body it runs taken as resuming it: such a body
        ends with the stack it began with, and a with block's cleanup also drops its exit pair."""
        stack, exc = list(stack), list(exc)
        self.words(stack, 1)
        for _ in range(count & 0x7F):
            if not exc:
                self.fail(offset, 'unwinding more blocks than there are')
            kind, target, setup = exc.pop()
            if kind == 'except':
                continue
            if target <= offset:
                # A running body is left from its marker up, whatever the body keeps above it.
                if len(stack) < setup + 1:
                    self.fail(offset, 'leaving a running finally body below its marker')
                stack = stack[:setup]
                continue
            if len(stack) != setup:
                self.fail(offset, 'unwinding into a finally body with extra stack')
            self.flow(target, stack + [MARKER], exc + [(kind, target, setup)], offset)
            if kind == 'with':
                stack = stack[:-2]
        if count & 0x80:
            if len(stack) < 4:
                self.fail(offset, 'no for-iterator to drop')
            stack = stack[:-4]
        self.flow(dest, stack, exc, offset)

    def ret(self, offset, stack, exc):
        stack, exc = list(stack), list(exc)
        while exc:
            kind, target, setup = exc.pop()
            if kind == 'except':
                continue
            if target <= offset:
                if len(stack) < setup + 2:
                    self.fail(offset, 'returning from a running finally body below its marker')
                stack = stack[:setup] + [VALUE]
                continue
            if len(stack) < setup + 1:
                self.fail(offset, 'return below a finally block')
            self.flow(target, stack[:setup] + [MARKER], exc + [(kind, target, setup)], offset)
            stack = stack[:setup - (2 if kind == 'with' else 0)] + [VALUE]

    def step(self, insn, stack, exc):
        off, name = insn.offset, insn.name()
        nxt = off + insn.size
        target = self.label_at[insn.args[0]] if insn.kind() in JUMP_KINDS else None
        if name in ('SETUP_EXCEPT', 'SETUP_FINALLY'):
            exc = exc + [('finally' if name == 'SETUP_FINALLY' else 'except', target, len(stack))]
            self.max_exc = max(self.max_exc, len(exc))
            return [(nxt, stack, exc)]
        self.raise_edge(off, stack, exc)
        if name == 'SETUP_WITH':
            self.words(stack, 3)
            stack = stack[:-1] + [VALUE, VALUE]
            exc = exc + [('with', target, len(stack))]
            self.max_exc = max(self.max_exc, len(exc))
            return [(nxt, stack + [VALUE], exc)]
        if name == 'WITH_CLEANUP':
            if len(stack) < 3:
                self.fail(off, 'with cleanup without its slots')
            fin = stack[-1]
            self.words(stack[:-3], 5)
            return [(nxt, stack[:-3] + [fin], exc)]
        if name == 'END_FINALLY':
            if not exc or not stack:
                self.fail(off, 'END_FINALLY without a handler or a value')
            if stack[-1] == EXCEPTION:
                return []  # the end of an except handler raises its exception again
            return [(nxt, stack[:-1], exc[:-1])]
        if name == 'POP_EXCEPT_JUMP':
            if not exc:
                self.fail(off, 'POP_EXCEPT_JUMP without a handler')
            return [(target, stack, exc[:-1])]
        if name == 'UNWIND_JUMP':
            self.unwind(off, stack, exc, target, insn.args[1])
            return []
        if name == 'RETURN_VALUE':
            if not stack:
                self.fail(off, 'stack underflow')
            self.ret(off, stack, exc)
            return []
        if name in ('RAISE_LAST', 'RAISE_OBJ', 'RAISE_FROM'):
            return []
        if name == 'GET_ITER_STACK':
            self.words(stack, 3)
        effect = stack_effect(insn)
        depth = len(stack) + effect
        if depth < 0:
            self.fail(off, 'stack underflow')
        new = stack[:depth] if effect <= 0 else stack + [VALUE] * effect
        if name == 'FOR_ITER':
            if len(stack) < 4:
                self.fail(off, 'FOR_ITER without its iterator')
            return [(nxt, new, exc), (target, stack[:-4], exc)]
        if name in ('JUMP',):
            return [(target, stack, exc)]
        if name in ('POP_JUMP_IF_TRUE', 'POP_JUMP_IF_FALSE'):
            return [(nxt, new, exc), (target, new, exc)]
        if name in ('JUMP_IF_TRUE_OR_POP', 'JUMP_IF_FALSE_OR_POP'):
            return [(nxt, new, exc), (target, stack, exc)]
        return [(nxt, new, exc)]

    def run(self):
        if not self.c.insns:
            raise KtyError('a block without instructions')
        self.flow(0, [], [], 0)
        end = self.c.insns[-1].offset + self.c.insns[-1].size
        while self.work:
            offset = self.work.pop()
            stack, exc = self.states[offset]
            insn = self.c.insns[self.at[offset]]
            self.words(list(stack))
            for target, s, e in self.step(insn, list(stack), list(exc)):
                if target >= end:
                    self.fail(offset, 'runs off the end of the code')
                self.words(s)
                self.flow(target, s, [tuple(x) for x in e], offset)
        return self.max_words, self.max_exc


def size_sig(c):
    """Gives a block the state and handler counts its code needs."""
    words, n_exc = Flow(c).run()
    c.sig.state = max(1, locals_used(c) + words)
    c.sig.exc = n_exc
    c.sig_raw = None


def check_code(k, c, path, top):
    s = c.sig
    if s.defaults > s.args:
        raise KtyError('%s: more defaults than parameters' % path)
    names = [c.name] + c.params + ([c.qualname] if c.qualname is not None else [])
    for i in names + [q for _, q in c.local_names or []]:
        if i >= len(k.qstrs):
            raise KtyError('%s: qstr index %d beyond the table' % (path, i))
    for slot, _ in c.local_names or []:
        if slot // 2 >= s.state:
            raise KtyError('%s: local %d beyond the frame' % (path, slot // 2))
    for cell in c.cells:
        if cell >= s.state:
            raise KtyError('%s: cell %d beyond the frame' % (path, cell))
    for i in c.insns:
        kind = i.kind()
        limit = {'q': len(k.qstrs), 'c': len(k.consts), 'ch': len(c.children), 'chb': len(c.children)}.get(kind)
        if limit is not None and i.args[0] >= limit:
            raise KtyError('%s: %s operand %d beyond its table at %d' % (path, i.name(), i.args[0], i.offset))
        if i.name() in INTRINSICS and i.args[0] >= len(INTRINSICS[i.name()]):
            raise KtyError('%s: intrinsic number %d unknown at %d' % (path, i.args[0], i.offset))
        if i.name() in ('YIELD_VALUE', 'YIELD_FROM') and not s.flags & FLAG_GENERATOR:
            raise KtyError('%s: yield outside a generator at %d' % (path, i.offset))
    try:
        words, n_exc = Flow(c).run()
    except KtyError as e:
        raise KtyError('%s: %s' % (path, e))
    if locals_used(c) + words > s.state:
        raise KtyError('%s: %d state slots for %d locals and %d stack words' % (path, s.state, locals_used(c), words))
    if n_exc > s.exc:
        raise KtyError('%s: %d handler entries for %d' % (path, s.exc, n_exc))
    if top and (s.defaults or s.flags & 0x08 or (c.params[:1] and k.qstr_text(c.params[0]) == '*')):
        raise KtyError('%s: module code with defaults or cells' % path)
    for n, child in enumerate(c.children):
        check_code(k, child, '%s/%d' % (path, n), False)


def check_kty(k):
    check_code(k, k.root, k.qstr_text(k.root.name), True)


# ---- Listings ----------------------------------------------------------------------------------------

def const_lines(c, indent):
    pad = ' ' * indent
    if c.type == TUPLE:
        lines = ['%sconst tuple %d' % (pad, len(c.payload))]
        for item in c.payload:
            lines += const_lines(item, indent + 2)
        return lines
    name = CONST_NAMES.get(c.type)
    if c.payload is None:
        return ['%sconst %s' % (pad, name)]
    if c.type == STR:
        return ['%sconst str %r' % (pad, c.payload.decode('utf-8', 'surrogateescape'))]
    if c.type == BYTES:
        return ['%sconst bytes %r' % (pad, c.payload)]
    if name is None:
        return ['%sconst type%d %r' % (pad, c.type, c.payload)]
    return ['%sconst %s %s' % (pad, name, c.payload.decode('latin-1'))]


def insn_text(i, k):
    parts = [str(i.label), i.name()] + [str(a) for a in i.args]
    if i.kind() == 'q':
        parts.append('# %r' % k.qstr_text(i.args[0]) if i.args[0] < len(k.qstrs) else '')
    if i.kind() in JUMP_KINDS and i.wide:
        parts.append('w2')
    if i.raw is not None:
        parts.append('raw=' + i.raw.hex())
    return ' '.join(p for p in parts if p)


def code_lines(k, c, indent):
    pad = ' ' * indent
    lines = ['%scode' % pad]
    pad += '  '
    lines.append(pad + 'sig ' + c.sig.text() + (' raw=' + c.sig_raw.hex() if c.sig_raw is not None else ''))
    if c.size_raw is not None:
        lines.append(pad + 'size raw=' + c.size_raw.hex())
    lines.append('%sname %d  # %r' % (pad, c.name, k.qstr_text(c.name) if c.name < len(k.qstrs) else '?'))
    lines.append(pad + 'params' + ''.join(' %d' % p for p in c.params))
    if c.qualname is not None:
        lines.append('%squalname %d%s' % (pad, c.qualname, ' member' if c.qualname_member else ''))
    if c.local_names is not None:
        lines.append(pad + 'locals' + ''.join(' %d:%d' % pair for pair in c.local_names))
    lines.append(pad + 'lines ' + c.lines.hex(' '))
    lines.append(pad + 'cells' + ''.join(' %d' % x for x in c.cells))
    for i in c.insns:
        lines.append(pad + insn_text(i, k))
    for child in c.children:
        lines += code_lines(k, child, indent + 2)
    return lines


def listing(k):
    h = k.header
    lines = ['kty %s %d %d %d' % (chr(h[0]), h[1], h[2], h[3])]
    for q in k.qstrs:
        lines.append('qstr %d  # %r' % (q, STATIC_QSTRS[q]) if isinstance(q, int) else
                     'qstr %r' % q.decode('utf-8', 'surrogateescape'))
    for c in k.consts:
        lines += const_lines(c, 0)
    return '\n'.join(lines + code_lines(k, k.root, 0)) + '\n'


class Parser:
    def __init__(self, text):
        self.lines = []
        for n, raw in enumerate(text.splitlines(), 1):
            body = strip_comment(raw)
            if body.strip():
                self.lines.append((n, len(body) - len(body.lstrip(' ')), body.split(None, 1)[0],
                                   body.strip().split(None, 1)[1] if len(body.split()) > 1 else ''))
        self.pos = 0

    def peek(self):
        return self.lines[self.pos] if self.pos < len(self.lines) else None

    def next(self):
        line = self.peek()
        self.pos += 1
        return line


def strip_comment(line):
    """The line without a comment: a # outside quotes."""
    quote = None
    for n, ch in enumerate(line):
        if quote:
            if ch == '\\':
                continue
            if ch == quote and line[n - 1] != '\\':
                quote = None
        elif ch in '\'"':
            quote = ch
        elif ch == '#':
            return line[:n]
    return line


def parse_const(p):
    n, indent, key, rest = p.next()
    words = rest.split(None, 1)
    name, value = words[0], words[1] if len(words) > 1 else ''
    if name == 'tuple':
        count = int(value)
        return Const(TUPLE, [parse_const(p) for _ in range(count)])
    if name.startswith('type'):
        return Const(int(name[4:]), ast.literal_eval(value))
    t = CONST_TYPES[name]
    if t in (NONE, FALSE, TRUE, ELLIPSIS):
        return Const(t)
    if t == STR:
        return Const(t, ast.literal_eval(value).encode('utf-8', 'surrogateescape'))
    if t == BYTES:
        return Const(t, ast.literal_eval(value))
    return Const(t, value.strip().encode('latin-1'))


def parse_sig(rest, c):
    fields = dict(w.split('=', 1) for w in rest.split() if '=' in w)
    c.auto_sig = rest.split()[0] == 'auto' if rest.split() else False
    c.sig = Sig(*[int(fields.get(f, '1' if f == 'state' else '0'), 0) for f in Sig.FIELDS])
    if 'raw' in fields:
        c.sig_raw = bytes.fromhex(fields['raw'])


def qstr_operand(k, token):
    """A qstr index: a number, or 'text' (an entry is added when the table has none)."""
    if not token.startswith(("'", '"')):
        return int(token, 0)
    text = ast.literal_eval(token)
    for n in range(len(k.qstrs)):
        if k.qstr_text(n) == text:
            return n
    k.qstrs.append(STATIC_QSTRS.index(text) if text in STATIC_QSTRS[1:] and STATIC_QSTRS.index(text) > 1
                   else text.encode('utf-8'))
    return len(k.qstrs) - 1


def parse_label(token):
    return int(token) if token.lstrip('-').isdigit() else token


def parse_insn(k, label, rest, line_no):
    tokens = []
    for word in split_operands(rest):
        tokens.append(word)
    name, operands = tokens[0], tokens[1:]
    raw = wide = None
    plain = []
    for t in operands:
        if t.startswith('raw='):
            raw = bytes.fromhex(t[4:])
        elif t == 'w2':
            wide = True
        else:
            plain.append(t)
    if name in MULTI_BY_NAME:
        first, count, _, _ = MULTI_BY_NAME[name]
        v = int(plain[0], 0) + (16 if name == 'LOAD_SMALL_INT_MULTI' else 0)
        if not 0 <= v < count:
            raise KtyError('line %d: %s operand out of range' % (line_no, name))
        return Insn(parse_label(label), first + v, [int(plain[0], 0)], False, raw)
    if name not in OPS_BY_NAME:
        raise KtyError('line %d: no opcode %s' % (line_no, name))
    op = OPS_BY_NAME[name]
    kind = OPS[op][1]
    if kind == 'q':
        args = [qstr_operand(k, plain[0])]
    elif kind in JUMP_KINDS:
        args = [parse_label(plain[0])] + [int(x, 0) for x in plain[1:]]
    else:
        args = [int(x, 0) for x in plain]
    return Insn(parse_label(label), op, args, bool(wide), raw)


def split_operands(text):
    """Words, keeping a quoted qstr operand whole."""
    out, word, quote = [], '', None
    for ch in text:
        if quote:
            word += ch
            if ch == quote and not word.endswith('\\' + quote):
                quote = None
        elif ch in '\'"':
            quote, word = ch, word + ch
        elif ch.isspace():
            if word:
                out.append(word)
            word = ''
        else:
            word += ch
    if word:
        out.append(word)
    return out


def parse_code(p, k):
    n, indent, key, rest = p.next()
    c = Code()
    while p.peek() and p.peek()[1] > indent:
        n2, ind2, key2, rest2 = p.peek()
        if key2 == 'code':
            c.children.append(parse_code(p, k))
            continue
        p.next()
        if key2 == 'sig':
            parse_sig(rest2, c)
        elif key2 == 'size':
            c.size_raw = bytes.fromhex(rest2.split('=', 1)[1])
        elif key2 == 'name':
            c.name = qstr_operand(k, rest2.strip())
        elif key2 == 'params':
            c.params = [qstr_operand(k, t) for t in split_operands(rest2)]
        elif key2 == 'qualname':
            words = split_operands(rest2)
            c.qualname = qstr_operand(k, words[0])
            c.qualname_member = words[1:] == ['member']
        elif key2 == 'locals':
            c.local_names = [(int(t.split(':', 1)[0]), qstr_operand(k, t.split(':', 1)[1])) for t in split_operands(rest2)]
        elif key2 == 'lines':
            c.lines = bytes.fromhex(rest2)
        elif key2 == 'cells':
            c.cells = [int(x) for x in rest2.split()]
        else:
            c.insns.append(parse_insn(k, key2, rest2, n2))
    return c


def parse_listing(text):
    p = Parser(text)
    k = Kty()
    while p.peek():
        n, indent, key, rest = p.peek()
        if key == 'kty':
            p.next()
            magic, version, features, bits = rest.split()
            k.header = bytes([ord(magic), int(version), int(features, 0), int(bits)])
        elif key == 'qstr':
            p.next()
            k.qstrs.append(ast.literal_eval(rest).encode('utf-8', 'surrogateescape')
                           if rest.startswith(("'", '"')) else int(rest))
        elif key == 'const':
            k.consts.append(parse_const(p))
        elif key == 'code':
            k.root = parse_code(p, k)
        else:
            raise KtyError('line %d: %s?' % (n, key))
    if k.root is None:
        raise KtyError('a listing without code')
    return k


def resize_all(c):
    c.auto_sig = True
    for child in c.children:
        resize_all(child)


# ---- Command line --------------------------------------------------------------------------------------

def main(argv):
    sys.setrecursionlimit(20000)
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    sub = ap.add_subparsers(dest='cmd', required=True)
    d = sub.add_parser('dump')
    d.add_argument('file')
    c = sub.add_parser('check')
    c.add_argument('files', nargs='+')
    a = sub.add_parser('asm')
    a.add_argument('file')
    a.add_argument('-o', required=True)
    w = sub.add_parser('rewrite')
    w.add_argument('file')
    w.add_argument('-o', required=True)
    w.add_argument('--resize', action='store_true')
    args = ap.parse_args(argv)
    try:
        if args.cmd == 'dump':
            k = read_kty(open(args.file, 'rb').read())
            sys.stdout.write(listing(k))
            check_kty(k)
        elif args.cmd == 'check':
            failed = 0
            for f in args.files:
                try:
                    check_kty(read_kty(open(f, 'rb').read()))
                    print('%s: ok' % f)
                except KtyError as e:
                    print('%s: %s' % (f, e))
                    failed = 1
            return failed
        elif args.cmd == 'asm':
            k = parse_listing(open(args.file).read())
            open(args.o, 'wb').write(write_kty(k))
        else:
            k = read_kty(open(args.file, 'rb').read())
            if args.resize:
                resize_all(k.root)
            open(args.o, 'wb').write(write_kty(k))
    except KtyError as e:
        print('kty.py: %s' % e, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
