# Names bound in a class body live in the class's namespace: the functions, lambdas and
# comprehensions inside the body still see the enclosing function's variables of those names.


def methods_see_the_function():
    x = "function"

    class K:
        x = "class"
        seen_by_body = x

        def method(self):
            return x

        from_lambda = (lambda: x)()
        from_comprehension = [x for _ in range(1)]

    return K.seen_by_body, K().method(), K.from_lambda, K.from_comprehension


def nested_classes():
    level = 0

    class A:
        level = 1

        class B:
            level = 2

            def read(self):
                return level

        def read(self):
            def deeper():
                return level

            return deeper()

    return A.B().read(), A().read(), A.level, A.B.level


def nonlocal_through_a_class():
    v = "start"

    class C:
        v = "class"

        def set(self):
            nonlocal v
            v = "set"

        def get(self):
            return v

    c = C()
    c.set()
    return v, c.get(), C.v


def global_in_a_class():
    shared = "local"

    class D:
        global shared
        shared = "global"

        def read(self):
            return shared

    return D().read()


def body_reads_and_methods_read():
    y = "y"

    class E:
        copy = y

        def read(self):
            return y

    return E.copy, E().read()


def uses_super():
    class Base:
        def who(self):
            return "base"

    class Child(Base):
        Base = None

        def who(self):
            return "child of " + super().who() + " " + str(__class__.__name__)

    return Child().who()


shared = "module"
for case in (methods_see_the_function, nested_classes, nonlocal_through_a_class, global_in_a_class,
             body_reads_and_methods_read, uses_super):
    print(case.__name__, case())
print("module global", shared)
