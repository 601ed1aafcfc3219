# Async generators under the event loop: their awaits suspend the task that iterates them, two
# tasks iterate their own generators in turn, and async with works inside a generator.
import asyncio


async def ticks(name, n):
    try:
        for i in range(n):
            await asyncio.sleep(0)
            yield "%s%d" % (name, i)
    finally:
        print(name, "closed")


class Guard:
    async def __aenter__(self):
        await asyncio.sleep(0)
        print("enter")
        return self

    async def __aexit__(self, kind, value, tb):
        print("exit", kind is None)


async def guarded():
    async with Guard():
        yield 1
        yield 2


async def consume(name, n, log):
    async for item in ticks(name, n):
        log.append(item)
    return len(log)


async def main():
    log = []
    results = await asyncio.gather(consume("a", 3, log), consume("b", 2, log))
    print(sorted(log), results)
    items = []
    async for x in guarded():
        items.append(x)
    print(items)
    gen = ticks("c", 5)
    print(await gen.__anext__(), await gen.__anext__())
    await gen.aclose()
    try:
        await gen.__anext__()
    except StopAsyncIteration:
        print("closed generator is exhausted")


asyncio.run(main())
