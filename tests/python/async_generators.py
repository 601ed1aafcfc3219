# Async generators driven by hand: async for, __anext__, asend, athrow and aclose, the
# awaitables they return, and what the compiler refuses.
import sys
async def counter(n):
    for i in range(n):
        x = yield i
        if x is not None:
            print("  sent", x)
    print("  counter done")

async def main():
    out = []
    async for v in counter(3):
        out.append(v)
    print(out)
    g = counter(5)
    print(await g.__anext__(), await g.asend("hello"), await g.__anext__())
    try:
        await g.athrow(ValueError("boom"))
    except ValueError as e:
        print("athrow raised", e)
    try:
        await g.__anext__()
    except StopAsyncIteration:
        print("exhausted")
    g2 = counter(5)
    print(await g2.__anext__())
    print(await g2.aclose())
    async def catches():
        try:
            yield 1
            yield 2
        except ValueError:
            yield "caught"
        finally:
            print("  finally runs")
    g3 = catches()
    print(await g3.__anext__(), await g3.athrow(ValueError), await g3.aclose())
    async def ignores():
        try:
            yield 1
        except GeneratorExit:
            yield 2
    g4 = ignores()
    await g4.__anext__()
    try:
        await g4.aclose()
    except RuntimeError as e:
        print("RuntimeError", e)
    print(type(counter(1)).__name__, type(counter(1).__anext__()).__name__, type(counter(1).aclose()).__name__)

def run(coro):
    try:
        while True:
            coro.send(None)
    except StopIteration as e:
        return e.value
run(main())
for source in ["async def f():\n    yield 1\n    return 2\n", "async def f():\n    return 2\n    yield 1\n",
               "async def f():\n    yield from g()\n", "async def f():\n    yield 1\n    return\n"]:
    try:
        compile(source, "<agen>", "exec")
        print("compiles")
    except SyntaxError as e:
        print(type(e).__name__)
