#!/usr/bin/env python3
"""Random well-typed Python programs for differential testing of the Ketch core.

    generate.py SEED            prints the program of SEED
    generate.py SEED -o FILE    writes it to FILE
    generate.py SEED --parts 2 --fuzz-seed -o tests/front/fuzz_corpus/generated/SEED
                                a seed for the front end's fuzz target

A program is a fixed prelude (helper classes and exceptions) and a few parts. Each part is a
function built from a small grammar: nested functions and closures, classes with special
methods, generators, try/except/else/finally and with blocks, loops with break and continue
(also inside finally bodies), comprehensions, big integers and string formatting. A part
prints what it computes; an exception that leaves it is printed by class name, so later parts
still run. Every program terminates: loops run over short sequences or count to a small bound.

The programs keep out of the differences listed in tests/python/DIALECT.md: no floats, no
reflected operators, no hashes or exception messages printed, no dict iteration order shown
except through displays (which the comparison sorts), generators are consumed to the end
before they are dropped, and no deep recursion.
"""
import argparse
import random
import sys

INT, STR, LIST, BOOL, INST = "int", "str", "list", "bool", "inst"

PRELUDE = '''\
class E1(Exception):
    pass
class E2(E1):
    pass
class E3(ValueError):
    pass
class CM:
    def __init__(self, name, swallow=False):
        self.name = name
        self.swallow = swallow
    def __enter__(self):
        print('enter', self.name)
        return self.name
    def __exit__(self, t, v, tb):
        print('exit', self.name, t.__name__ if t else None)
        return self.swallow
def at(seq, i):
    return seq[i % len(seq)] if seq else -1
def show(d):
    return sorted(d.items())
class ACM:
    def __init__(self, name):
        self.name = name
    async def __aenter__(self):
        print('aenter', self.name)
        return self.name
    async def __aexit__(self, t, v, tb):
        print('aexit', self.name, t.__name__ if t else None)
        return False
class AIter:
    def __init__(self, n):
        self.n = n
    def __aiter__(self):
        return self
    async def __anext__(self):
        if self.n <= 0:
            raise StopAsyncIteration
        self.n -= 1
        return self.n
async def anumber(x):
    return x
def run(coro):
    try:
        while True:
            coro.send(None)
    except StopIteration as e:
        return e.value
G = 0
'''

EDGE_INTS = ["(1 << 30) - 1", "1 << 30", "-(1 << 30)", "-(1 << 30) - 1", "2 ** 31 - 1", "2 ** 31", "-2 ** 31",
             "2 ** 32", "-2 ** 32 + 1", "2 ** 63", "1073741823", "-1073741824", "4294967295"]
SMALL_STRINGS = ["", "a", "ab", "xyz", "hello", "K", "Lodestone", "a b c", "1234", "q-r"]
FORMATS_INT = ["%d", "%5d", "%-6d|", "%05d", "%+d", "%x", "%X", "%o", "%#x", "%#o", "%3i"]
FORMATS_STR = ["%s", "%r", "%6s|", "%-6s|", "%.2s"]
FIELDS_INT = ["", ">6", "<6", "06", "+", "x", "X", "o", "b", "#x", ",", "_", "=+8", "*>7"]
FIELDS_STR = ["", ">7", "<7", "!r", ".3", "*<6"]


class ClassInfo:
    def __init__(self, name, methods, base=None):
        self.name = name
        self.methods = methods  # special methods it has (a subclass inherits its base's)
        self.base = base


class FuncInfo:
    def __init__(self, name, params, ret, generator=False, finalises=False, pnames=None):
        self.name = name
        self.params = params  # parameter types
        self.pnames = pnames or []  # their names, for keyword arguments
        self.ret = ret  # return type, or the item type of a generator
        self.generator = generator
        self.finalises = finalises  # has finally or with blocks: must be run to its end


class Scope:
    """Names visible where code is being generated, with their types."""

    def __init__(self, parent=None, kind="function", ret=None):
        self.parent = parent
        self.kind = kind  # function, generator, class, module
        self.ret = ret
        self.vars = {}
        self.funcs = {}
        self.classes = dict(parent.classes) if parent else {}
        self.in_loop = False
        self.in_finally = False

    def lookup_vars(self, typ):
        names, s = [], self
        while s is not None:
            if s.kind != "class":
                names += [n for n, t in s.vars.items() if t == typ]
            s = s.parent
        return names

    def lookup_funcs(self):
        out, s = [], self
        while s is not None:
            out += list(s.funcs.values())
            s = s.parent
        return out

    def function_scope(self):
        return self.kind in ("function", "generator")


class Generator:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.lines = []
        self.indent = 0
        self.counter = 0
        self.module = Scope(kind="module")
        self.part_start = 0

    # ---- Writing --------------------------------------------------------------------------

    def emit(self, text):
        self.lines.append("    " * self.indent + text)

    def fresh(self, prefix):
        self.counter += 1
        return "%s%d" % (prefix, self.counter)

    def chance(self, p):
        return self.r.random() < p

    def pick(self, seq):
        return self.r.choice(seq)

    # ---- Expressions ------------------------------------------------------------------------

    def expr(self, scope, typ, depth=0):
        if depth > 3:
            return self.leaf(scope, typ)
        make = {INT: self.int_expr, STR: self.str_expr, LIST: self.list_expr, BOOL: self.bool_expr,
                INST: self.inst_expr}[typ]
        return make(scope, depth + 1)

    def leaf(self, scope, typ):
        names = scope.lookup_vars(typ)
        if names and self.chance(0.7):
            return self.pick(names)
        if typ == INT:
            if self.chance(0.15):
                # Where small integers end: folded when written so, computed when in a name.
                return "(%s)" % self.pick(EDGE_INTS)
            return str(self.r.randint(-20, 50))
        if typ == STR:
            return repr(self.pick(SMALL_STRINGS))
        if typ == LIST:
            return "[%s]" % ", ".join(str(self.r.randint(-9, 30)) for _ in range(self.r.randint(0, 4)))
        if typ == BOOL:
            return self.pick(["True", "False"])
        return self.new_instance(scope, 3)

    def big_int(self):
        kind = self.r.randint(0, 3)
        if kind == 0:
            return "(%d ** %d)" % (self.pick([2, 3, 7, 10, 12345]), self.r.randint(20, 70))
        if kind == 1:
            return "(%d)" % (self.r.randint(2 ** 31, 2 ** 100) * self.pick([1, -1]))
        if kind == 2:
            return "((1 << %d) - %d)" % (self.r.randint(29, 90), self.r.randint(0, 3))
        return "(-(%d ** %d + %d))" % (self.pick([2, 9, 99]), self.r.randint(10, 40), self.r.randint(0, 9))

    def int_expr(self, scope, d):
        k = self.r.randint(0, 19)
        e = lambda t=INT: self.expr(scope, t, d)
        if k <= 3:
            return self.leaf(scope, INT)
        if k == 4:
            return self.big_int()
        if k in (5, 6):
            op = self.pick(["+", "-", "*", "&", "|", "^"])
            return "(%s %s %s)" % (e(), op, e())
        if k == 7:
            return "(%s %s (abs(%s) + 1))" % (e(), self.pick(["//", "%"]), e())
        if k == 8:
            return "(%s %s %d)" % (e(), self.pick(["<<", ">>"]), self.r.randint(0, 70))
        if k == 9:
            return "((%s) %% 1000) ** %d" % (e(), self.r.randint(0, 12))
        if k == 10:
            return "len(%s)" % e(self.pick([STR, LIST]))
        if k == 11:
            return "sum(%s)" % e(LIST)
        if k == 12:
            return "(%s if %s else %s)" % (e(), e(BOOL), e())
        if k == 13:
            return "at(%s, %s)" % (e(LIST), e())
        if k == 14:
            return "sum(%s for %s in %s if %s)" % self.comp_parts(scope, d, INT, INT)
        if k == 15:
            call = self.call_of(scope, INT, d)
            if call:
                return call
            return "(-%s)" % e()
        if k == 16:
            return "int(%s)" % self.pick(["'%d'" % self.r.randint(-999, 999), "str(%s)" % e(), "%s" % e(BOOL)])
        if k == 17:
            return "%s(%s, %s)" % (self.pick(["max", "min"]), e(), e())
        if k == 18:
            insts = scope.lookup_vars(INST)
            if insts:
                obj = self.pick(insts)
                return "%s.a" % obj
            return "abs(%s)" % e()
        return "(~%s)" % e()

    def comp_parts(self, scope, d, elem_type, var_type):
        """The pieces of `ELEM for VAR in ITERABLE if COND`, with VAR visible in ELEM and COND."""
        var = self.fresh("c")
        inner = Scope(scope, kind="function")
        iterable = self.iterable_of(scope, var_type, d)
        inner.vars[var] = var_type
        elem = self.expr(inner, elem_type, d + 1)
        cond = self.expr(inner, BOOL, d + 1)
        return elem, var, iterable, cond

    def iterable_of(self, scope, typ, d):
        if typ == INT:
            k = self.r.randint(0, 4)
            if k == 0:
                return "range(%d)" % self.r.randint(0, 6)
            if k == 1:
                return "range(%d, %d, %d)" % (self.r.randint(-5, 5), self.r.randint(-5, 8), self.pick([1, 2, -1, 3]))
            if k == 2:
                gen = self.call_of(scope, INT, d, generator=True)
                if gen:
                    return gen
            if k == 3:
                return "sorted(%s)" % self.expr(scope, LIST, d)
            return self.expr(scope, LIST, d)
        return self.expr(scope, STR, d)

    def str_expr(self, scope, d):
        k = self.r.randint(0, 17)
        e = lambda t=STR: self.expr(scope, t, d)
        if k <= 2:
            return self.leaf(scope, STR)
        if k == 3:
            return "(%s + %s)" % (e(), e())
        if k == 4:
            return "str(%s)" % e(self.pick([INT, LIST, BOOL]))
        if k == 5:
            return "(%r %% %s)" % (self.pick(FORMATS_INT), e(INT))
        if k == 6:
            return "(%r %% (%s, %s))" % (self.pick(FORMATS_STR) + "/" + self.pick(FORMATS_INT), e(), e(INT))
        if k == 7:
            return "'{:%s}'.format(%s)" % (self.pick(FIELDS_INT), e(INT))
        if k == 8:
            field = self.pick(FIELDS_STR)
            return "'[{%s}]'.format(%s)" % (field if field.startswith("!") else ":" + field if field else "", e())
        if k == 9:
            # Names and numbers only inside an f-string: a quoted text there would need the other quote.
            ints, strs = scope.lookup_vars(INT), scope.lookup_vars(STR)
            number = self.pick(ints) if ints else str(self.r.randint(-99, 999))
            text = self.pick(strs) if strs else number
            return "f'<{%s:%s}|{%s!r}|{%s}>'" % (number, self.pick(FIELDS_INT), text, text)
        if k == 10:
            return "%s.%s()" % (e(), self.pick(["upper", "lower", "strip"]))
        if k == 11:
            return "%s.replace(%r, %r)" % (e(), self.pick("abxl "), self.pick(["", "-", "ZZ"]))
        if k == 12:
            return "%r.join(%s)" % (self.pick(["", ",", " - "]), "[str(x) for x in %s]" % e(LIST))
        if k == 13:
            return "%s[%d:%d]" % (e(), self.r.randint(-3, 3), self.r.randint(-2, 6))
        if k == 14:
            return "(%s * %d)" % (e(), self.r.randint(0, 3))
        if k == 15:
            insts = scope.lookup_vars(INST)
            if insts:
                return "repr(%s)" % self.pick(insts)
            return "repr(%s)" % e()
        if k == 16:
            call = self.call_of(scope, STR, d)
            if call:
                return call
        return "(%s if %s else %s)" % (e(), e(BOOL), e())

    def list_expr(self, scope, d):
        k = self.r.randint(0, 11)
        e = lambda t=LIST: self.expr(scope, t, d)
        if k <= 2:
            return self.leaf(scope, LIST)
        if k == 3:
            return "[%s]" % ", ".join(self.expr(scope, INT, d) for _ in range(self.r.randint(1, 3)))
        if k == 4:
            return "[%s for %s in %s if %s]" % self.comp_parts(scope, d, INT, INT)
        if k == 5:
            return "(%s + %s)" % (e(), e())
        if k == 6:
            return "sorted(%s%s)" % (e(), self.pick(["", ", reverse=True", ", key=lambda x: -x",
                                                     ", key=lambda x: (x % 3, x)"]))
        if k == 7:
            return "list(%s)" % self.iterable_of(scope, INT, d)
        if k == 8:
            return "%s[%d:%d]" % (e(), self.r.randint(-3, 2), self.r.randint(-1, 5))
        if k == 9:
            a, b = self.fresh("c"), self.fresh("c")
            return "[%s * %s for %s in %s for %s in range(%d)]" % (a, b, a, e(), b, self.r.randint(0, 3))
        if k == 10:
            return "list(reversed(%s))" % e()
        return "[len(s) for s in %s.split(%r)]" % (self.expr(scope, STR, d), self.pick([" ", "a", ","]))

    def bool_expr(self, scope, d):
        k = self.r.randint(0, 8)
        if k <= 1:
            return self.leaf(scope, BOOL)
        if k in (2, 3):
            return "(%s %s %s)" % (self.expr(scope, INT, d), self.pick(["<", "<=", "==", "!=", ">", ">="]),
                                   self.expr(scope, INT, d))
        if k == 4:
            return "(%s %s %s)" % (self.expr(scope, STR, d), self.pick(["<", "==", "!=", ">=", "in", "not in"]),
                                   self.expr(scope, STR, d))
        if k == 5:
            return "(%s in %s)" % (self.expr(scope, INT, d), self.expr(scope, LIST, d))
        if k == 6:
            return "(not %s)" % self.expr(scope, BOOL, d)
        if k == 7:
            return "(%s %s %s)" % (self.expr(scope, BOOL, d), self.pick(["and", "or"]), self.expr(scope, BOOL, d))
        return "%s(%s)" % (self.pick(["any", "all"]), "%s for %s in %s if %s" % self.comp_parts(scope, d, BOOL, INT))

    def new_instance(self, scope, d):
        classes = list(scope.classes.values())
        if not classes:
            return "None"
        c = self.pick(classes)
        return "%s(%s, %s)" % (c.name, self.expr(scope, INT, d + 2), self.expr(scope, INT, d + 2))

    def inst_expr(self, scope, d):
        names = scope.lookup_vars(INST)
        if names and self.chance(0.6):
            return self.pick(names)
        return self.new_instance(scope, d)

    def call_of(self, scope, ret, d, generator=False):
        funcs = [f for f in scope.lookup_funcs() if f.ret == ret and f.generator == generator]
        if generator:
            funcs = [f for f in funcs if f.finalises is False]
        if not funcs:
            return None
        f = self.pick(funcs)
        values = [self.expr(scope, t, d + 1) for t in f.params]
        k = self.r.randint(0, 3)
        if k == 0 and f.pnames:
            # The last ones by keyword, in any order.
            n = self.r.randint(1, len(values))
            named = ["%s=%s" % (name, v) for name, v in zip(f.pnames[-n:], values[-n:])]
            self.r.shuffle(named)
            return "%s(%s)" % (f.name, ", ".join(values[:-n] + named))
        if k == 1 and values:
            return "%s(*[%s])" % (f.name, ", ".join(values))
        if k == 2 and f.pnames:
            return "%s(**{%s})" % (f.name, ", ".join("%r: %s" % (n, v) for n, v in zip(f.pnames, values)))
        return "%s(%s)" % (f.name, ", ".join(values))

    # ---- Statements ---------------------------------------------------------------------------

    def block(self, scope, depth, n=None):
        n = n if n is not None else self.r.randint(1, 3 if depth < 2 else 2)
        if len(self.lines) - self.part_start > 120:
            n = min(n, 1)  # a part stays readable when a difference has to be looked at
        for _ in range(n):
            self.stmt(scope, depth)

    def stmt(self, scope, depth):
        options = [(self.s_print, 6), (self.s_assign, 5), (self.s_aug, 2)]
        if depth < 4:
            options += [(self.s_if, 3), (self.s_for, 3), (self.s_while, 2), (self.s_try, 4), (self.s_with, 2),
                        (self.s_special, 2), (self.s_dict, 1)]
            if scope.kind != "generator":
                options += [(self.s_flow, 2)]
            if scope.function_scope() and depth < 2:
                options += [(self.s_async, 1)]
            if scope.function_scope() and depth < 3:
                options += [(self.s_def, 2), (self.s_class_use, 1)]
        # A generator must not swallow the GeneratorExit of close() (a jump out of a finally
        # body, a with block that suppresses): CPython would finalise it again when dropped.
        if scope.in_loop and not (scope.in_finally and scope.kind == "generator"):
            options += [(self.s_break, 2), (self.s_continue, 2)]
        if scope.kind == "function":
            options += [(self.s_return, 1)]
        if scope.kind == "generator" and not scope.in_finally:  # a yield there ignores close()
            options += [(self.s_yield, 4)]
        options += [(self.s_raise, 1)]
        total = sum(w for _, w in options)
        x = self.r.uniform(0, total)
        for fn, w in options:
            x -= w
            if x <= 0:
                fn(scope, depth)
                return
        options[0][0](scope, depth)

    def s_print(self, scope, depth):
        typ = self.pick([INT, INT, STR, STR, LIST, BOOL, INST])
        self.emit("print(%r, %s)" % (self.fresh("p"), self.expr(scope, typ)))

    def s_assign(self, scope, depth):
        typ = self.pick([INT, STR, LIST, BOOL])
        names = [n for n, t in scope.vars.items() if t == typ]
        if not names:
            self.s_print(scope, depth)
            return
        k = self.r.randint(0, 3)
        if k == 0 and len(names) >= 2:
            a, b = self.r.sample(names, 2)
            self.emit("%s, %s = %s, %s" % (a, b, b, a))
        elif k == 1 and typ == LIST:
            target = self.pick(names)
            self.emit("%s[%s %% (len(%s) or 1):] = %s" % (target, self.expr(scope, INT, 2), target,
                                                         self.bounded(scope, LIST, self.expr(scope, LIST, 2))))
        elif k == 2 and typ == INT and len(names) >= 2:
            a, b = self.r.sample(names, 2)
            self.emit("%s, *%s_rest = [%s, %s, %s]" % (a, b, self.bounded(scope, INT, self.expr(scope, INT, 2)),
                                                      self.expr(scope, INT, 2), self.expr(scope, INT, 2)))
            self.emit("%s = len(%s_rest)" % (b, b))
        else:
            self.emit("%s = %s" % (self.pick(names), self.bounded(scope, typ, self.expr(scope, typ))))

    def bounded(self, scope, typ, text):
        """A value that stays small when a loop assigns it again and again from itself."""
        if typ == STR:
            return "(%s)[:24]" % text
        if typ == LIST:
            return "(%s)[:6]" % text
        if typ == INT and scope.in_loop:
            return "(%s) %% (1 << %d)" % (text, self.r.randint(40, 160))
        return text

    def s_aug(self, scope, depth):
        names = [n for n, t in scope.vars.items() if t in (INT, STR, LIST)]
        if not names:
            self.s_print(scope, depth)
            return
        n = self.pick(names)
        typ = scope.vars[n]
        # Growth stays additive: a loop of these never doubles a value per pass.
        if typ == INT and self.chance(0.2):
            self.emit("%s *= %d" % (n, self.r.randint(-3, 5)))
        elif typ == INT:
            self.emit("%s %s= %s" % (n, self.pick(["+", "-", "|", "^", "&"]), self.bounded(scope, INT, self.expr(scope, INT, 2))))
        else:
            self.emit("%s += %s" % (n, self.leaf(Scope(), typ)))
            # A loop over a copy of the list may run once per item it adds: keep it short.
            if scope.in_loop and typ == LIST:
                self.emit("del %s[%d:]" % (n, self.r.randint(4, 8)))
            elif scope.in_loop:
                self.emit("%s = %s[:%d]" % (n, n, self.r.randint(8, 24)))
        if scope.parent is self.module and self.chance(0.3):
            self.emit("G += 1")  # the part declared it global

    def s_if(self, scope, depth):
        self.emit("if %s:" % self.expr(scope, BOOL))
        self.suite(scope, depth)
        for _ in range(self.r.randint(0, 2)):
            self.emit("elif %s:" % self.expr(scope, BOOL))
            self.suite(scope, depth)
        if self.chance(0.5):
            self.emit("else:")
            self.suite(scope, depth)

    def suite(self, scope, depth, n=None):
        # Names bound inside a branch may be unbound after it: they are forgotten at its end.
        names, funcs = dict(scope.vars), dict(scope.funcs)
        self.indent += 1
        self.block(scope, depth + 1, n)
        self.indent -= 1
        scope.vars, scope.funcs = names, funcs

    def loop_body(self, scope, depth):
        was = scope.in_loop
        scope.in_loop = True
        self.suite(scope, depth)
        scope.in_loop = was

    def s_for(self, scope, depth):
        var = self.fresh("i")
        k = self.r.randint(0, 3)
        if k == 0:
            target, iterable, typ = var, self.iterable_of(scope, INT, 2), INT
        elif k == 1:
            target, iterable, typ = var, self.expr(scope, STR, 2), STR
        elif k == 2:
            j = self.fresh("j")
            target, iterable, typ = "%s, %s" % (var, j), "enumerate(%s)" % self.expr(scope, LIST, 2), INT
            scope.vars[j] = INT
        else:
            target, iterable, typ = var, "range((%s) %% 5)" % self.expr(scope, INT, 2), INT
        self.emit("for %s in %s:" % (target, iterable))
        scope.vars[var] = typ
        self.loop_body(scope, depth)
        del scope.vars[var]
        if k == 2:
            del scope.vars[j]
        if self.chance(0.3):
            self.emit("else:")
            self.suite(scope, depth)

    def s_while(self, scope, depth):
        w = self.fresh("w")
        self.emit("%s = 0" % w)
        self.emit("while %s < %d:" % (w, self.r.randint(0, 4)))
        self.indent += 1
        self.emit("%s += 1" % w)  # first, so continue still counts
        self.indent -= 1
        self.loop_body(scope, depth)
        if self.chance(0.3):
            self.emit("else:")
            self.suite(scope, depth)

    def s_try(self, scope, depth):
        self.emit("try:")
        self.suite(scope, depth)
        shape = self.r.randint(0, 3)  # except, except+else, finally, except+finally
        if shape != 2:
            for _ in range(self.r.randint(1, 2)):
                exc = self.pick(["E1", "E2", "E3", "ValueError", "ZeroDivisionError", "IndexError", "KeyError",
                                 "(E2, KeyError)", "ArithmeticError", "Exception"])
                if self.chance(0.5):
                    name = self.fresh("e")
                    self.emit("except %s as %s:" % (exc, name))
                    self.indent += 1
                    self.emit("print(%r, type(%s).__name__)" % (self.fresh("x"), name))
                    self.indent -= 1
                    self.suite(scope, depth, self.r.randint(0, 2))
                    if self.chance(0.2):
                        self.emit("    raise")
                else:
                    self.emit("except %s:" % exc)
                    self.suite(scope, depth)
            if shape == 1:
                self.emit("else:")
                self.suite(scope, depth)
        if shape >= 2:
            self.emit("finally:")
            was = scope.in_finally
            scope.in_finally = True
            self.emit("    print(%r)" % self.fresh("f"))
            self.suite(scope, depth, self.r.randint(0, 2))
            scope.in_finally = was

    def s_with(self, scope, depth):
        name = self.fresh("m")
        swallow = "False" if scope.kind == "generator" else self.pick(["True", "False"])
        self.emit("with CM(%r, %s) as %s:" % (name, swallow, name))
        scope.vars[name] = STR
        self.suite(scope, depth)
        del scope.vars[name]

    def s_flow(self, scope, depth):
        """A loop around a nest of try, except, finally and with blocks whose bodies leave by
        break, continue, return or raise: the paths that unwind through handlers. Half of them
        get a small function of their own, where the unwinding is what sizes the frame."""
        if scope.function_scope() and self.chance(0.5):
            name = self.fresh("fn")
            self.emit("def %s():" % name)
            inner = Scope(scope, kind="function", ret=INT)
            inner.tiny = True
            self.indented(lambda: self.flow_loop(inner))
            self.emit("    return 0")
            self.emit("print(%r, %s())" % (self.fresh("fr"), name))
            return
        self.flow_loop(scope)

    def flow_loop(self, scope):
        if self.chance(0.7):
            # Most raises of the nest are caught here, so the part goes on.
            self.emit("try:")
            self.indented(lambda: self.flow_loop_only(scope))
            name = self.fresh("e")
            self.emit("except E1 as %s:" % name)
            self.emit("    print(%r, type(%s).__name__, %s.args)" % (self.fresh("fc"), name, name))
            return
        self.flow_loop_only(scope)

    def flow_loop_only(self, scope):
        if self.chance(0.5):
            var = self.fresh("i")
            self.emit("for %s in %s:" % (var, self.pick(["range(3)", "[5, 6, 7]", "'ab'", "range(%d, %d)" % (
                self.r.randint(-2, 2), self.r.randint(2, 5))])))
        else:
            w = self.fresh("w")
            self.emit("%s = 0" % w)
            self.emit("while %s < 3:" % w)
            self.emit("    %s += 1" % w)
        was = scope.in_loop
        scope.in_loop = True
        self.indent += 1
        self.flow_nest(scope, self.r.randint(1, 3))
        self.indent -= 1
        scope.in_loop = was
        if self.chance(0.3):
            self.emit("else:")
            self.emit("    print(%r)" % self.fresh("fe"))

    def flow_nest(self, scope, depth):
        """One block of the nest: a handler construct whose parts are jumps or further nests."""
        kind = self.r.randint(0, 4)
        body = lambda: self.flow_nest(scope, depth - 1) if depth > 1 and self.chance(0.6) else self.flow_leaf(scope)
        if kind == 0:
            self.emit("try:")
            self.indented(body)
            self.emit("finally:")
            self.indented(body)
        elif kind == 1:
            self.emit("try:")
            self.indented(body)
            self.emit("except %s:" % self.pick(["E1", "Exception", "(E2, ValueError)"]))
            self.indented(body)
            if self.chance(0.4):
                self.emit("else:")
                self.indented(body)
            if self.chance(0.5):
                self.emit("finally:")
                self.indented(body)
        elif kind == 2:
            name = self.fresh("m")
            self.emit("with CM(%r, %s):" % (name, self.pick(["True", "False"])))
            self.indented(body)
        elif kind == 3:
            var = self.fresh("k")
            self.emit("for %s in %s:" % (var, self.pick(["range(2)", "[1, 2]", "range(%s, 3)" % self.r.randint(0, 2)])))
            self.indented(body)
        else:
            self.emit("if %s:" % self.pick(["True", "False", "len(%r) > 1" % self.pick(SMALL_STRINGS)]))
            self.indented(body)
            self.emit("else:")
            self.indented(body)

    def indented(self, fn):
        self.indent += 1
        fn()
        self.indent -= 1

    def flow_leaf(self, scope):
        if self.chance(0.5):  # not always: a call would give the frame room the jumps lack
            self.emit("print(%r)" % self.fresh("fl"))
        jumps = ["pass", "break", "continue", "raise E1(%d)" % self.r.randint(0, 9), "raise E2"]
        if scope.kind == "function":
            value = str(self.r.randint(0, 9)) if getattr(scope, "tiny", False) else self.expr(scope, scope.ret, 3)
            jumps += ["return %s" % value] * 2
        self.emit(self.pick(jumps))

    def s_dict(self, scope, depth):
        """A dict built, changed and read: displays, comprehensions, methods, keyword formatting."""
        d = self.fresh("d")
        keys = self.r.sample(["a", "b", "k", "x1", "zz", "q"], self.r.randint(1, 4))
        if self.chance(0.5):
            self.emit("%s = {%s}" % (d, ", ".join("%r: %s" % (k, self.expr(scope, INT, 3)) for k in keys)))
        else:
            self.emit("%s = dict(%s)" % (d, ", ".join("%s=%s" % (k, self.expr(scope, INT, 3)) for k in keys)))
        for _ in range(self.r.randint(1, 3)):
            k = repr(self.pick(keys + ["new", "b"]))
            op = self.r.randint(0, 5)
            if op == 0:
                self.emit("%s[%s] = %s" % (d, k, self.expr(scope, INT, 3)))
            elif op == 1:
                self.emit("print(%r, %s.get(%s, -1), %s in %s, len(%s))" % (self.fresh("dg"), d, k, k, d, d))
            elif op == 2:
                self.emit("print(%r, %s.pop(%s, None))" % (self.fresh("dp"), d, k))
            elif op == 3:
                self.emit("%s.update({%s: %s}, w=%s)" % (d, k, self.expr(scope, INT, 3), self.expr(scope, INT, 3)))
            elif op == 4:
                self.emit("print(%r, sorted(%s), sorted(%s.values()), %s)" % (self.fresh("dk"), d, d, d))
            else:
                self.emit("print(%r, '%%(%s)s' %% %s if %s in %s else '{0}'.format(%s))" % (
                    self.fresh("df"), self.pick(keys), d, repr(self.pick(keys)), d, d))
        self.emit("print(%r, show(%s), {v: k for k, v in %s.items()})" % (self.fresh("ds"), d, d))

    def s_async(self, scope, depth):
        """A coroutine driven by run(): await, async with and async for around jumps."""
        name = self.fresh("co")
        inner = Scope(scope, kind="function", ret=INT)
        self.emit("async def %s(n):" % name)
        self.indent += 1
        inner.vars["n"] = INT
        total = self.fresh("t")
        self.emit("%s = await anumber(%s)" % (total, self.expr(scope, INT, 3)))
        inner.vars[total] = INT
        shape = self.r.randint(0, 2)
        var = self.fresh("ai")
        if shape == 0:
            self.emit("async with ACM(%r) as %s:" % (self.fresh("am"), var))
            inner.vars[var] = STR
            self.indent += 1
            self.emit("%s += len(%s)" % (total, var))
        else:
            self.emit("async for %s in AIter(%d):" % (var, self.r.randint(0, 4)))
            inner.vars[var] = INT
            inner.in_loop = True
            self.indent += 1
            self.emit("%s += await anumber(%s)" % (total, var))
        self.block(inner, depth + 2, self.r.randint(1, 2))
        if shape == 2:
            self.emit("try:")
            self.emit("    if %s > 1:" % var)
            self.emit("        %s" % self.pick(["continue", "break", "return %s" % total, "raise E1(%s)" % var]))
            self.emit("finally:")
            self.emit("    %s -= 1" % total)
        self.indent -= 1
        self.emit("return %s" % total)
        self.indent -= 1
        self.emit("print(%r, run(%s(%s)))" % (self.fresh("ar"), name, self.expr(scope, INT, 2)))

    def s_break(self, scope, depth):
        self.emit("break")

    def s_continue(self, scope, depth):
        self.emit("continue")

    def s_return(self, scope, depth):
        self.emit("return %s" % self.expr(scope, scope.ret))

    def s_yield(self, scope, depth):
        k = self.r.randint(0, 2)
        if k == 0:
            self.emit("yield %s" % self.expr(scope, scope.ret))
        elif k == 1:
            self.emit("yield from %s" % self.pick(["[%s]" % self.expr(scope, INT, 2), "range(%d)" % self.r.randint(0, 3)]))
        else:
            names = [n for n, t in scope.vars.items() if t == INT]
            sent = self.pick(names) if names else None
            if sent:
                self.emit("%s = (yield %s) or %s" % (sent, self.expr(scope, INT, 2), sent))
            else:
                self.emit("yield %s" % self.expr(scope, INT, 2))

    def s_raise(self, scope, depth):
        k = self.r.randint(0, 3)
        if k == 0:
            self.emit("raise %s(%s)" % (self.pick(["E1", "E2", "E3"]), self.expr(scope, INT, 2)))
        elif k == 1:
            self.emit("raise %s" % self.pick(["E1", "E2", "ValueError", "KeyError"]))
        elif k == 2:
            self.emit("if %s:" % self.expr(scope, BOOL, 2))
            self.indent += 1
            self.emit("raise E3(%s) from %s" % (self.expr(scope, STR, 2), self.pick(["None", "E1()"])))
            self.indent -= 1
        else:
            self.emit("print(%r, %s // %s)" % (self.fresh("z"), self.expr(scope, INT, 2), self.expr(scope, INT, 3)))

    def s_special(self, scope, depth):
        """Statements that stress the compiler: comprehensions bound to names, lambdas with
        defaults, walrus, chained comparisons, unpacking, assert, del."""
        k = self.r.randint(0, 12)
        names = [n for n, t in scope.vars.items() if t == INT]
        if k >= 7:
            self.s_special_more(scope, depth, k)
        elif k == 0:
            self.emit("print(%r, {%s: %s for %s in %s if %s})" % ((self.fresh("d"),) + self.comp_parts_dict(scope)))
        elif k == 1:
            lam = self.fresh("lam")
            self.emit("%s = lambda a, b=%s, *c, d=lambda q=%s: q, **e: a + b + len(c) + d() + len(e)"
                      % (lam, self.expr(scope, INT, 3), self.expr(scope, INT, 3)))
            self.emit("print(%r, %s(%s), %s(1, 2, 3, 4, d=lambda: 5, z=6))" % (self.fresh("l"), lam,
                                                                            self.expr(scope, INT, 2), lam))
        elif k == 2 and names:
            n = self.pick(names)
            # Bounded like any store in a loop: CPython refuses str() of ints past 4300 digits.
            self.emit("if (%s := %s) > %s:" % (n, self.bounded(scope, INT, self.expr(scope, INT, 2)),
                                              self.expr(scope, INT, 3)))
            self.suite(scope, depth)
        elif k == 3:
            self.emit("print(%r, %s < %s <= %s != %s)" % (self.fresh("cmp"), self.expr(scope, INT, 2),
                                                      self.expr(scope, INT, 2), self.expr(scope, INT, 2),
                                                      self.expr(scope, INT, 2)))
        elif k == 4:
            a, b, c = self.fresh("u"), self.fresh("u"), self.fresh("u")
            self.emit("%s, (%s, %s) = %s, (%s, %s)" % (a, b, c, self.expr(scope, INT, 2), self.expr(scope, STR, 2),
                                                       self.expr(scope, LIST, 2)))
            self.emit("print(%r, %s, %s, %s)" % (self.fresh("un"), a, b, c))
            self.emit("del %s, %s" % (b, c))
        elif k == 5:
            # Mostly true, so the part goes on.
            self.emit("assert %s or %s, %s" % (self.expr(scope, BOOL, 2), self.pick(["True", "True", "False"]),
                                              self.expr(scope, STR, 3)))
        else:
            self.emit("print(%r, %s)" % (self.fresh("s"), "{%s for %s in %s if %s}" % self.comp_parts(scope, 2, INT, INT)))

    def s_special_more(self, scope, depth, k):
        """More shapes: augmented stores to attributes and items, chained and starred
        assignment, unpacking loops, decorators, late-binding closures, star parameters."""
        if k == 7:
            obj, l, d = self.fresh("o"), self.fresh("l"), self.fresh("d")
            self.emit("%s = CM(%s)" % (obj, self.expr(scope, STR, 3)))
            self.emit("%s = %s = [%s, %s]" % (l, self.fresh("alias"), self.expr(scope, INT, 3), self.expr(scope, INT, 3)))
            self.emit("%s = {'k': %s}" % (d, self.expr(scope, INT, 3)))
            self.emit("%s.name += %s" % (obj, self.expr(scope, STR, 3)))
            self.emit("%s[%d] -= %s" % (l, self.r.randint(-2, 1), self.expr(scope, INT, 3)))
            self.emit("%s['k'] += %s" % (d, self.expr(scope, INT, 3)))
            self.emit("print(%r, %s.name, %s, %s)" % (self.fresh("ag"), obj, l, d))
        elif k == 8:
            a, b, c = self.fresh("s"), self.fresh("s"), self.fresh("s")
            self.emit("%s, *%s, %s = %s" % (a, b, c, self.pick(["range(%d)" % self.r.randint(2, 6), self.expr(scope, STR, 3) + " + 'xy'",
                                                             "[%s, %s]" % (self.expr(scope, INT, 3), self.expr(scope, INT, 3))])))
            self.emit("print(%r, %s, %s, %s)" % (self.fresh("st"), a, b, c))
        elif k == 9:
            x, y = self.fresh("z"), self.fresh("z")
            self.emit("for %s, (%s, %s) in enumerate(zip(%s, %s)):" % (self.fresh("n"), x, y, self.expr(scope, LIST, 3),
                                                                     self.expr(scope, STR, 3)))
            self.emit("    print(%r, %s * 2, %s)" % (self.fresh("zp"), x, y))
        elif k == 10:
            deco, f = self.fresh("deco"), self.fresh("df")
            self.emit("def %s(fn):" % deco)
            self.emit("    def wrapper(*args, **kw):")
            self.emit("        print('call', len(args), sorted(kw))")
            self.emit("        return fn(*args, **kw) * 2")
            self.emit("    return wrapper")
            self.emit("@%s" % deco)
            self.emit("def %s(a, *rest, b=%s, **more):" % (f, self.expr(scope, INT, 3)))
            self.emit("    return a + b + len(rest) + len(more)")
            self.emit("print(%r, %s(%s), %s(1, 2, 3, b=4, c=5))" % (self.fresh("dc"), f, self.expr(scope, INT, 3), f))
        elif k == 11:
            fs = self.fresh("fs")
            self.emit("%s = [lambda: %s for %s in range(3)] + [lambda %s=%s: %s * 10 for %s in range(2)]" % (
                fs, "c", "c", "c", "c", "c", "c"))
            self.emit("print(%r, [f() for f in %s])" % (self.fresh("lb"), fs))
        else:
            n = self.fresh("nest")
            self.emit("def %s(x):" % n)
            self.emit("    total = 0")
            self.emit("    def add(k):")
            self.emit("        nonlocal total")
            self.emit("        total += k")
            self.emit("        return [total * j for j in range(k) if (total + j) % 2]")
            self.emit("    return [add(i) for i in range(x)], total")
            self.emit("print(%r, %s(%d))" % (self.fresh("nl"), n, self.r.randint(0, 4)))

    def comp_parts_dict(self, scope):
        var = self.fresh("c")
        inner = Scope(scope)
        iterable = self.iterable_of(scope, INT, 2)
        inner.vars[var] = INT
        return (self.expr(inner, STR, 3), self.expr(inner, INT, 3), var, iterable, self.expr(inner, BOOL, 3))

    # ---- Definitions ------------------------------------------------------------------------------

    def s_def(self, scope, depth):
        """A nested function (maybe a generator, maybe with a closure over the enclosing
        function's names), then a use of it."""
        if self.chance(0.3):
            self.def_generator(scope, depth)
            return
        name = self.fresh("g")
        params = [self.pick([INT, STR, LIST]) for _ in range(self.r.randint(0, 3))]
        ret = self.pick([INT, STR, LIST])
        info = self.def_function(scope, name, params, ret, depth)
        scope.funcs[name] = info
        args = ", ".join(self.expr(scope, t, 2) for t in params)
        self.emit("print(%r, %s(%s))" % (self.fresh("r"), name, args))

    def def_function(self, scope, name, params, ret, depth, decorators=(), self_param=False):
        pnames = [self.fresh("a") for _ in params]
        inner = Scope(scope, kind="function", ret=ret)
        for d in decorators:
            self.emit(d)
        plist = (["self"] if self_param else []) + pnames
        if pnames and self.chance(0.3):
            plist[-1] += "=%s" % self.expr(scope, params[-1], 3)
        self.emit("def %s(%s):" % (name, ", ".join(plist)))
        self.indent += 1
        for p, t in zip(pnames, params):
            inner.vars[p] = t
        outer_ints = [n for n, t in scope.vars.items() if t == INT] if scope.function_scope() else []
        if outer_ints and self.chance(0.4):
            n = self.pick(outer_ints)
            self.emit("nonlocal %s" % n)
            self.emit("%s += 1" % n)
        self.declare_locals(inner)
        self.block(inner, depth + 1, self.r.randint(1, 4))
        self.emit("return %s" % self.expr(inner, ret))
        self.indent -= 1
        return FuncInfo(name, params, ret, pnames=pnames)

    def def_generator(self, scope, depth):
        name = self.fresh("gen")
        inner = Scope(scope, kind="generator", ret=INT)
        n = self.fresh("a")
        self.emit("def %s(%s):" % (name, n))
        self.indent += 1
        inner.vars[n] = INT
        self.declare_locals(inner)
        start = len(self.lines)
        self.block(inner, depth + 1, self.r.randint(1, 4))
        self.emit("yield %s" % self.expr(inner, INT))
        if self.chance(0.3):
            self.emit("return %s" % self.expr(inner, INT))
        self.indent -= 1
        body = "\n".join(self.lines[start:])
        finalises = "finally:" in body or "with " in body
        info = FuncInfo(name, [INT], INT, generator=True, finalises=finalises)
        scope.funcs[name] = info
        k = self.r.randint(0, 3)
        arg = self.expr(scope, INT, 2)
        if k == 0:
            self.emit("print(%r, list(%s(%s)))" % (self.fresh("y"), name, arg))
        elif k == 1:
            it = self.fresh("it")
            self.emit("%s = %s(%s)" % (it, name, arg))
            # Closed however the sends end: a generator dropped while suspended is finalised
            # by CPython only.
            self.emit("try:")
            self.emit("    print(%r, next(%s), %s.send(%s))" % (self.fresh("sn"), it, it, self.expr(scope, INT, 2)))
            self.emit("finally:")
            self.emit("    %s.close()" % it)
        elif k == 2:
            res = self.fresh("yf")
            self.emit("def %s():" % res)
            self.indent += 1
            self.emit("r = yield from %s(%s)" % (name, arg))
            self.emit("yield r")
            self.indent -= 1
            self.emit("print(%r, list(%s()))" % (self.fresh("yfr"), res))
        else:
            self.emit("print(%r, sum(%s(%s)))" % (self.fresh("ys"), name, arg))

    def declare_locals(self, scope):
        """Every local a body uses is bound at its start, so no path reads an unbound name."""
        for typ in (INT, INT, STR, LIST, BOOL):
            if self.chance(0.8):
                v = self.fresh("v")
                self.emit("%s = %s" % (v, self.expr(scope, typ, 2)))
                scope.vars[v] = typ
        if self.chance(0.3) and scope.classes:
            v = self.fresh("o")
            self.emit("%s = %s" % (v, self.new_instance(scope, 2)))
            scope.vars[v] = INST

    def s_class_use(self, scope, depth):
        """A special method at work, on an instance whose class is sure to have it."""
        classes = list(scope.classes.values())
        if not classes:
            self.s_print(scope, depth)
            return
        insts = scope.lookup_vars(INST)
        if insts:
            # Any class may have made the instance: only what every class has is safe.
            obj = self.pick(insts)
            names = sorted(set.intersection(*[set(c.methods) for c in classes]))
        else:
            c = self.pick(classes)
            obj = "%s(%s, %s)" % (c.name, self.expr(scope, INT, 2), self.expr(scope, INT, 2))
            names = sorted(c.methods)
        other = "type(%s)(%s, %s)" % (obj, self.expr(scope, INT, 2), self.expr(scope, INT, 2))
        i = self.expr(scope, INT, 2)
        uses = {"__add__": "%s + %s" % (obj, other), "__len__": "len(%s)" % obj, "__getitem__": "%s[%s]" % (obj, i),
                "__iter__": "list(%s)" % obj, "__contains__": "%s in %s" % (i, obj), "__call__": "%s(%s)" % (obj, i),
                "__bool__": "bool(%s)" % obj, "__eq__": "%s == %s" % (obj, other),
                "__lt__": "sorted([%s, %s, %s])" % (obj, other, obj), "__str__": "str(%s)" % obj,
                "method": "%s.method(%s)" % (obj, i), "__hash__": "len({%s, %s, %s})" % (obj, other, obj),
                "total": "%s.total" % obj, "__repr__": "repr(%s)" % obj}
        self.emit("print(%r, %s)" % (self.fresh("cu"), uses[self.pick(names)]))

    def define_class(self, scope):
        name = self.fresh("C")
        base = None
        if scope.classes and self.chance(0.4):
            base = self.pick(list(scope.classes.values()))
        methods = set(base.methods) if base else {"__repr__"}
        wanted = self.r.sample(["__add__", "__len__", "__getitem__", "__iter__", "__contains__", "__call__", "__bool__",
                                "__eq__", "__lt__", "__str__", "method", "total"], self.r.randint(2, 6))
        self.emit("class %s%s:" % (name, "(%s)" % base.name if base else ""))
        self.indent += 1
        cls = Scope(scope, kind="class")
        if self.chance(0.5):
            self.emit("count = %d" % self.r.randint(0, 5))
        if base:
            self.emit("def __init__(self, a, b):")
            self.emit("    super().__init__(a + 1, b)")
            self.emit("    self.extra = a * b")
        else:
            self.emit("def __init__(self, a, b):")
            self.emit("    self.a = a")
            self.emit("    self.b = b")
            self.emit("def __repr__(self):")
            self.emit("    return '%s(%%d, %%d)' %% (self.a, self.b)" % name)
        for m in wanted:
            methods.add(m)
            if m == "__add__":
                self.emit("def __add__(self, other):")
                self.emit("    return %s(self.a + other.a, self.b - other.b)" % name)
            elif m == "__len__":
                self.emit("def __len__(self):")
                self.emit("    return abs(self.a) %% %d" % self.r.randint(2, 9))
            elif m == "__getitem__":
                self.emit("def __getitem__(self, i):")
                self.emit("    if i > %d:" % self.r.randint(3, 9))
                self.emit("        raise IndexError(i)")
                self.emit("    return self.a * i + self.b")
            elif m == "__iter__":
                self.emit("def __iter__(self):")
                self.emit("    for k in range(abs(self.b) % 4):")
                self.emit("        yield self.a + k")
            elif m == "__contains__":
                self.emit("def __contains__(self, x):")
                self.emit("    return x == self.a or x == self.b")
            elif m == "__call__":
                self.emit("def __call__(self, x):")
                self.emit("    return self.a * x - self.b")
            elif m == "__bool__":
                self.emit("def __bool__(self):")
                self.emit("    return self.a > self.b")
            elif m == "__eq__":
                methods.add("__hash__")
                self.emit("def __eq__(self, other):")
                self.emit("    return isinstance(other, %s) and self.a == other.a" % name)
                self.emit("def __hash__(self):")
                self.emit("    return self.a")
            elif m == "__lt__":
                self.emit("def __lt__(self, other):")
                self.emit("    return (self.a, self.b) < (other.a, other.b)")
            elif m == "__str__":
                self.emit("def __str__(self):")
                self.emit("    return '<%s>' % (self.a + self.b,)")
            elif m == "total":
                self.emit("@property")
                self.emit("def total(self):")
                self.emit("    return self.a + self.b")
            else:
                info = self.def_function(cls, "method", [INT], INT, 2, self_param=True)
                del info
        if self.chance(0.3):
            self.emit("@staticmethod")
            self.emit("def make(x):")
            self.emit("    return %s(x, -x)" % name)
            self.emit("@classmethod")
            self.emit("def kind(cls):")
            self.emit("    return cls.__name__")
        self.indent -= 1
        info = ClassInfo(name, methods, base)
        self.module.classes[name] = info
        return info

    # ---- Whole programs -----------------------------------------------------------------------------

    def part(self, index):
        name = "part%d" % index
        self.part_start = len(self.lines)
        scope = Scope(self.module, kind="function", ret=self.pick([INT, STR, LIST]))
        self.emit("def %s():" % name)
        self.indent += 1
        self.emit("global G")
        self.declare_locals(scope)
        self.block(scope, 0, self.r.randint(3, 7))
        self.emit("return %s" % self.expr(scope, scope.ret))
        self.indent -= 1
        self.emit("try:")
        self.emit("    print(%r, %s())" % (name, name))
        self.emit("except Exception as e:")
        self.emit("    print(%r, 'raised', type(e).__name__)" % name)

    def program(self, n_parts):
        self.lines = PRELUDE.splitlines()
        for _ in range(self.r.randint(1, 3)):
            self.define_class(self.module)
        for i in range(n_parts):
            self.part(i)
        self.emit("print('G', G)")
        return "\n".join(self.lines) + "\n"


def generate(seed, n_parts=6):
    return Generator(seed).program(n_parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("seed", type=int)
    parser.add_argument("-o", "--output")
    parser.add_argument("--parts", type=int, default=6)
    parser.add_argument("--fuzz-seed", action="store_true",
                        help="as a seed of the front end's fuzz target (a mode byte first: file input)")
    args = parser.parse_args()
    text = generate(args.seed, args.parts)
    if args.fuzz_seed:
        text = "\x01" + text
    if args.output:
        with open(args.output, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
