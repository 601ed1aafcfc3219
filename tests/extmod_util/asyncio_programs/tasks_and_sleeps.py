# Tasks interleave by their wake-up times; tasks ready at the same time run in the order they
# became ready; results and the current task.
import asyncio
import time


async def worker(name, period, count, log):
    # Wake at fixed times from the start, so a late wake-up under load does not push the
    # later ones back and the order of the two workers stays the same.
    start = time.monotonic()
    for i in range(count):
        await asyncio.sleep(max(0, start + (i + 1) * period - time.monotonic()))
        log.append((name, i))
        print(name, i)
    return name.upper()


async def yielder(name, n):
    for i in range(n):
        print(name, "step", i)
        await asyncio.sleep(0)
    return n


async def main():
    log = []
    fast = asyncio.create_task(worker("fast", 0.04, 5, log))
    slow = asyncio.create_task(worker("slow", 0.11, 2, log))
    print("created", fast.done(), slow.done())
    print("results", await fast, await slow, fast.done())
    print(len(log))

    # Ready tasks take turns at every yield, in creation order.
    tasks = [asyncio.create_task(yielder(n, 3)) for n in "abc"]
    for t in tasks:
        print("yielder result", await t)

    # sleep gives back its result; the current task is the one running.
    print(await asyncio.sleep(0.001, "slept"))
    me = asyncio.current_task()
    print(me is not None, me.done())

    async def child():
        return asyncio.current_task() is not me

    print("child sees itself", await asyncio.create_task(child()))
    print("coroutine awaited directly", await worker("direct", 0, 1, log))
    return "main done"


print(asyncio.run(main()))
print(asyncio.run(yielder("again", 2)))
