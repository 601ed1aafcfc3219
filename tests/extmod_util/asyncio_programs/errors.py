# Exceptions leave tasks through await, run() returns the main task's value or raises its
# exception, and a failing task does not stop the others.
import asyncio


async def fails(kind, delay):
    await asyncio.sleep(delay)
    raise kind("from task")


async def counter(n):
    for i in range(n):
        await asyncio.sleep(0.04)
        print("counter", i)
    return n


async def main():
    t = asyncio.create_task(fails(ValueError, 0.02))
    c = asyncio.create_task(counter(3))
    try:
        await t
    except ValueError as e:
        print("caught", e, t.done(), t.cancelled())
    try:
        t.result()
    except ValueError:
        print("result() raises it again")
    print("exception()", type(t.exception()).__name__, t.exception().args)
    print("counter returned", await c, c.exception())
    return 5


print(asyncio.run(main()))


async def broken():
    await asyncio.sleep(0)
    raise IndexError("main failed")

try:
    asyncio.run(broken())
except IndexError as e:
    print("run raised", e)


async def not_done():
    t = asyncio.create_task(asyncio.sleep(1))
    try:
        t.result()
    except asyncio.InvalidStateError:
        print("result of a pending task: InvalidStateError")
    t.cancel()

asyncio.run(not_done())
