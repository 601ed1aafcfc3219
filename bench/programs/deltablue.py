# An incremental constraint solver in the manner of DeltaBlue: variables joined by one-way
# methods of multi-way constraints, each with a strength; adding or removing a constraint
# re-plans only what it touches, and a plan extracted for an edit is run many times. A chain of
# equalities and a set of scale-and-offset projections are solved and their values checked.
import sys


class Strength:
    def __init__(self, rank, name):
        self.rank = rank  # 0 is the strongest
        self.name = name

    def stronger(self, other):
        return self.rank < other.rank

    def weaker(self, other):
        return self.rank > other.rank

    def weakest_of(self, other):
        return self if self.rank > other.rank else other

    def next_weaker(self):
        return STRENGTHS[self.rank + 1]


STRENGTHS = [Strength(rank, name) for rank, name in enumerate(
    ("required", "strong preferred", "preferred", "strong default", "normal", "weak default", "weakest"))]
REQUIRED, STRONG_PREFERRED, PREFERRED, STRONG_DEFAULT, NORMAL, WEAK_DEFAULT, WEAKEST = STRENGTHS


class Variable:
    def __init__(self, name, value=0):
        self.name = name
        self.value = value
        self.constraints = []
        self.determined_by = None
        self.mark = 0
        self.walk_strength = WEAKEST
        self.stay = True


class Constraint:
    def __init__(self, solver, strength):
        self.solver = solver
        self.strength = strength

    def attach(self):
        self.add_to_graph()
        self.solver.incremental_add(self)

    def detach(self):
        if self.is_satisfied():
            self.solver.incremental_remove(self)
        else:
            self.remove_from_graph()

    def is_input(self):
        return False

    def satisfy(self, mark):
        """Satisfies this constraint if it can, by a method whose output is not yet marked;
        returns the constraint it overrode, if any."""
        self.choose_method(mark)
        if not self.is_satisfied():
            if self.strength is REQUIRED:
                raise RuntimeError("a required constraint cannot be satisfied")
            return None
        self.mark_inputs(mark)
        out = self.output()
        overridden = out.determined_by
        if overridden is not None:
            overridden.mark_unsatisfied()
        out.determined_by = self
        if not self.solver.propagate_from(self, mark):
            raise RuntimeError("the constraints form a cycle")
        out.mark = mark
        return overridden


class UnaryConstraint(Constraint):
    def __init__(self, solver, variable, strength):
        Constraint.__init__(self, solver, strength)
        self.variable = variable
        self.satisfied = False
        self.attach()

    def add_to_graph(self):
        self.variable.constraints.append(self)
        self.satisfied = False

    def remove_from_graph(self):
        self.variable.constraints.remove(self)
        self.satisfied = False

    def choose_method(self, mark):
        v = self.variable
        self.satisfied = v.mark != mark and self.strength.stronger(v.walk_strength)

    def is_satisfied(self):
        return self.satisfied

    def mark_inputs(self, mark):
        pass

    def output(self):
        return self.variable

    def inputs_known(self, mark):
        return True

    def recalculate(self):
        v = self.variable
        v.walk_strength = self.strength
        v.stay = not self.is_input()
        if v.stay:
            self.execute()

    def mark_unsatisfied(self):
        self.satisfied = False


class StayConstraint(UnaryConstraint):
    def execute(self):
        pass


class EditConstraint(UnaryConstraint):
    def is_input(self):
        return True

    def execute(self):
        pass


NONE, FORWARD, BACKWARD = 0, 1, 2


class BinaryConstraint(Constraint):
    def __init__(self, solver, source, target, strength):
        Constraint.__init__(self, solver, strength)
        self.source = source
        self.target = target
        self.direction = NONE
        self.attach()

    def add_to_graph(self):
        self.source.constraints.append(self)
        self.target.constraints.append(self)
        self.direction = NONE

    def remove_from_graph(self):
        if self in self.source.constraints:
            self.source.constraints.remove(self)
        if self in self.target.constraints:
            self.target.constraints.remove(self)
        self.direction = NONE

    def choose_method(self, mark):
        s, t, strength = self.source, self.target, self.strength
        if s.mark == mark:
            self.direction = FORWARD if t.mark != mark and strength.stronger(t.walk_strength) else NONE
        elif t.mark == mark:
            self.direction = BACKWARD if s.mark != mark and strength.stronger(s.walk_strength) else NONE
        elif s.walk_strength.weaker(t.walk_strength):
            self.direction = BACKWARD if strength.stronger(s.walk_strength) else NONE
        else:
            self.direction = FORWARD if strength.stronger(t.walk_strength) else BACKWARD

    def is_satisfied(self):
        return self.direction != NONE

    def input(self):
        return self.source if self.direction == FORWARD else self.target

    def output(self):
        return self.target if self.direction == FORWARD else self.source

    def mark_inputs(self, mark):
        self.input().mark = mark

    def inputs_known(self, mark):
        i = self.input()
        return i.mark == mark or i.stay or i.determined_by is None

    def mark_unsatisfied(self):
        self.direction = NONE

    def recalculate(self):
        i, out = self.input(), self.output()
        out.walk_strength = self.strength.weakest_of(i.walk_strength)
        out.stay = i.stay
        if out.stay:
            self.execute()


class EqualityConstraint(BinaryConstraint):
    def execute(self):
        self.output().value = self.input().value


class ScaleConstraint(BinaryConstraint):
    """target = source * scale + offset, solved in either direction."""

    def __init__(self, solver, source, scale, offset, target, strength):
        self.scale = scale
        self.offset = offset
        BinaryConstraint.__init__(self, solver, source, target, strength)

    def add_to_graph(self):
        BinaryConstraint.add_to_graph(self)
        self.scale.constraints.append(self)
        self.offset.constraints.append(self)

    def remove_from_graph(self):
        BinaryConstraint.remove_from_graph(self)
        if self in self.scale.constraints:
            self.scale.constraints.remove(self)
        if self in self.offset.constraints:
            self.offset.constraints.remove(self)

    def mark_inputs(self, mark):
        BinaryConstraint.mark_inputs(self, mark)
        self.scale.mark = self.offset.mark = mark

    def execute(self):
        if self.direction == FORWARD:
            self.target.value = self.source.value * self.scale.value + self.offset.value
        else:
            self.source.value = (self.target.value - self.offset.value) // self.scale.value

    def recalculate(self):
        i, out = self.input(), self.output()
        out.walk_strength = self.strength.weakest_of(i.walk_strength)
        out.stay = i.stay and self.scale.stay and self.offset.stay
        if out.stay:
            self.execute()


class Plan:
    def __init__(self):
        self.steps = []

    def run(self):
        for c in self.steps:
            c.execute()


class Solver:
    def __init__(self):
        self.mark = 0

    def new_mark(self):
        self.mark += 1
        return self.mark

    def incremental_add(self, c):
        mark = self.new_mark()
        overridden = c.satisfy(mark)
        while overridden is not None:
            overridden = overridden.satisfy(mark)

    def incremental_remove(self, c):
        out = c.output()
        c.mark_unsatisfied()
        c.remove_from_graph()
        unsatisfied = self.remove_propagate_from(out)
        strength = REQUIRED
        while True:
            for u in unsatisfied:
                if u.strength is strength:
                    self.incremental_add(u)
            if strength is WEAKEST:
                break
            strength = strength.next_weaker()

    def propagate_from(self, c, mark):
        todo = [c]
        while todo:
            d = todo.pop()
            if d.output().mark == mark:
                self.incremental_remove(c)
                return False
            d.recalculate()
            self.add_consumers(d.output(), todo)
        return True

    def remove_propagate_from(self, out):
        out.determined_by = None
        out.walk_strength = WEAKEST
        out.stay = True
        unsatisfied = []
        todo = [out]
        while todo:
            v = todo.pop()
            for c in v.constraints:
                if not c.is_satisfied():
                    unsatisfied.append(c)
            determining = v.determined_by
            for c in v.constraints:
                if c is not determining and c.is_satisfied():
                    c.recalculate()
                    todo.append(c.output())
        return unsatisfied

    def add_consumers(self, v, todo):
        determining = v.determined_by
        for c in v.constraints:
            if c is not determining and c.is_satisfied():
                todo.append(c)

    def make_plan(self, sources):
        mark = self.new_mark()
        plan = Plan()
        todo = sources
        while todo:
            c = todo.pop()
            out = c.output()
            if out.mark != mark and c.inputs_known(mark):
                plan.steps.append(c)
                out.mark = mark
                self.add_consumers(out, todo)
        return plan

    def plan_for(self, constraints):
        return self.make_plan([c for c in constraints if c.is_input() and c.is_satisfied()])


def chain(n):
    """A chain of equalities v0 = v1 = ... = vn driven from v0 against a stay on vn."""
    solver = Solver()
    variables = [Variable("v%d" % i) for i in range(n + 1)]
    for a, b in zip(variables, variables[1:]):
        EqualityConstraint(solver, a, b, REQUIRED)
    StayConstraint(solver, variables[-1], STRONG_DEFAULT)
    edit = EditConstraint(solver, variables[0], PREFERRED)
    plan = solver.plan_for([edit])
    total = 0
    for value in range(100):
        variables[0].value = value
        plan.run()
        if variables[-1].value != value:
            raise RuntimeError("chain failed")
        total += variables[-1].value
    return total


def change(solver, variable, value):
    edit = EditConstraint(solver, variable, PREFERRED)
    plan = solver.plan_for([edit])
    for _ in range(10):
        variable.value = value
        plan.run()
    edit.detach()


def projection(n):
    """n pairs dst = src * scale + offset sharing scale and offset, edited from both ends."""
    solver = Solver()
    scale = Variable("scale", 10)
    offset = Variable("offset", 1000)
    sources, targets = [], []
    for i in range(n):
        src = Variable("src%d" % i, i)
        dst = Variable("dst%d" % i, i)
        sources.append(src)
        targets.append(dst)
        StayConstraint(solver, src, NORMAL)
        ScaleConstraint(solver, src, scale, offset, dst, REQUIRED)
    change(solver, sources[0], 17)
    if targets[0].value != 1170:
        raise RuntimeError("projection 1 failed")
    change(solver, targets[0], 1050)
    if sources[0].value != 5:
        raise RuntimeError("projection 2 failed")
    change(solver, scale, 5)
    if any(targets[i].value != i * 5 + 1000 for i in range(1, n)):
        raise RuntimeError("projection 3 failed")
    change(solver, offset, 2000)
    if any(targets[i].value != i * 5 + 2000 for i in range(1, n)):
        raise RuntimeError("projection 4 failed")
    return sum(t.value for t in targets)


def main(n, rounds):
    for _ in range(rounds):
        a = chain(n)
        b = projection(n)
    print("chain %d, projection %d" % (a, b))


SIZES = {"full": (1000, 30), "small": (100, 10), "board": (50, 2)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
