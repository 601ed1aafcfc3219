# Raising something that is not an exception, or a class whose __new__ makes something else,
# raises TypeError wherever the raise comes from.
class NotMade(Exception):
    def __new__(cls, *args):
        return object()

class MadeOther(Exception):
    def __new__(cls, *args):
        return 5

def gen():
    yield 1
    yield 2

def raise_it(what):
    raise what

def raise_from(what):
    raise ValueError('outer') from what

def throw_into(what):
    g = gen()
    next(g)
    g.throw(what)

def attempt(label, f, arg):
    try:
        f(arg)
        print(label, 'no error')
    except TypeError:
        print(label, 'TypeError')
    except ValueError as e:
        print(label, 'ValueError', e, type(e.__cause__).__name__)

for what in (NotMade, MadeOther, NotMade(), 5, 'text', object):
    name = what.__name__ if isinstance(what, type) else type(what).__name__
    attempt('raise ' + name, raise_it, what)
    attempt('throw ' + name, throw_into, what)
attempt('from 5', raise_from, 5)
attempt('from class', raise_from, KeyError)
