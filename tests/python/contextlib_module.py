# contextlib: generator-based managers (exceptions thrown in, suppressed or re-raised),
# ExitStack unwinding in reverse, suppress, closing, nullcontext, redirect_stdout and the
# asynchronous forms.
import io
from contextlib import (contextmanager, asynccontextmanager, suppress, closing, nullcontext,
                        ExitStack, AsyncExitStack, redirect_stdout, redirect_stderr,
                        AbstractContextManager, ContextDecorator)
import sys

log = []


@contextmanager
def tag(name):
    log.append('<%s>' % name)
    try:
        yield name.upper()
    except KeyError as e:
        log.append('handled %s' % e)
    finally:
        log.append('</%s>' % name)


with tag('a') as value:
    log.append(value)
with tag('b'):
    raise KeyError('k')
try:
    with tag('c'):
        raise ValueError('v')
except ValueError as e:
    log.append('escaped %s' % e)
print(log)


@tag('deco')
def decorated():
    log.append('body')


log.clear()
decorated()
print(log)


@contextmanager
def no_yield(n):
    for _ in range(n):
        yield


try:
    with no_yield(0):
        pass
except RuntimeError as e:
    print('RuntimeError', e)

with suppress(ZeroDivisionError, KeyError):
    1 / 0
print('suppressed')
try:
    with suppress(KeyError):
        raise IndexError('i')
except IndexError:
    print('not suppressed')


class Resource:
    def __init__(self, name):
        self.name = name

    def close(self):
        print('closed', self.name)


with closing(Resource('r')) as r:
    print('using', r.name)
with nullcontext(42) as n:
    print('nullcontext', n)

with ExitStack() as stack:
    for i in range(3):
        stack.callback(print, 'callback', i)
    stack.enter_context(tag('stacked'))
    print('inside the stack')
print(log[-2:])


def exit_swallows(*exc):
    print('exit saw', exc[0].__name__)
    return True


with ExitStack() as stack:
    stack.push(exit_swallows)
    raise RuntimeError('swallowed')
print('after the swallowing stack')

with ExitStack() as outer:
    outer.callback(print, 'moved')
    inner = outer.pop_all()
print('outer closed')
inner.close()

buffer = io.StringIO()
with redirect_stdout(buffer):
    print('captured', 1, 2)
    sys.stdout.write('written\n')
print(repr(buffer.getvalue()))
err = io.StringIO()
with redirect_stderr(err):
    print('to stderr', file=sys.stderr)
print(repr(err.getvalue()))


class Managed(AbstractContextManager):
    def __exit__(self, *exc):
        return None


with Managed() as m:
    print(type(m).__name__, isinstance(m, AbstractContextManager), isinstance(1, AbstractContextManager))


@asynccontextmanager
async def opened(name):
    print('open', name)
    try:
        yield name
    finally:
        print('close', name)


async def main():
    async with opened('x') as x:
        print('async body', x)
    async with AsyncExitStack() as stack:
        y = await stack.enter_async_context(opened('y'))
        stack.callback(print, 'sync callback')
        print('stacked', y)
    try:
        async with opened('z'):
            raise KeyError('z')
    except KeyError:
        print('KeyError passed through')



def run(coro):
    # nothing here awaits a real event, so a coroutine runs to its end by sending None
    try:
        while True:
            coro.send(None)
    except StopIteration as e:
        return e.value


run(main())
