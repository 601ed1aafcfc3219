# gather collects results in argument order; its first exception reaches the caller while
# the other tasks go on; wait_for cancels what runs too long and raises TimeoutError.
import asyncio


async def value_after(value, delay):
    await asyncio.sleep(delay)
    print("finished", value)
    return value


async def fail_after(delay):
    await asyncio.sleep(delay)
    raise KeyError("late failure")


async def guarded(delay):
    try:
        await asyncio.sleep(delay)
        print("guarded finished")
    finally:
        print("guarded cleanup")


async def main():
    print(await asyncio.gather(value_after(3, 0.12), value_after(1, 0.04), value_after(2, 0.08)))
    print(await asyncio.gather())
    print(await asyncio.gather(*[value_after(i, 0.04 * (3 - i)) for i in range(3)]))
    t = asyncio.create_task(value_after("task", 0.04))
    print(await asyncio.gather(t, value_after("coroutine", 0.08)))

    try:
        await asyncio.gather(fail_after(0.04), value_after("survivor", 0.12))
    except KeyError as e:
        print("gather raised", type(e).__name__, e.args)
    await asyncio.sleep(0.16)  # the survivor finishes meanwhile

    results = await asyncio.gather(fail_after(0.04), value_after("kept", 0.08), return_exceptions=True)
    print([type(r).__name__ for r in results], results[1])

    print(await asyncio.gather(asyncio.gather(value_after("a", 0.04), value_after("b", 0.08)), value_after("c", 0.06)))

    print(await asyncio.wait_for(value_after("in time", 0.04), 0.4))
    try:
        await asyncio.wait_for(guarded(0.8), 0.08)
    except asyncio.TimeoutError:
        print("timed out")
    print(await asyncio.wait_for(value_after("no limit", 0.04), None))
    try:
        await asyncio.wait_for(guarded(0.2), 0)
    except asyncio.TimeoutError:
        print("timed out at once")
    try:
        await asyncio.wait_for(fail_after(0.04), 0.4)
    except KeyError:
        print("error passed through wait_for")


asyncio.run(main())
