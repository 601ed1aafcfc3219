# cancel() throws CancelledError into the task where it waits; finally blocks run; a task may
# catch it and carry on; the awaiting task sees CancelledError; tasks left over when the main
# task ends are cancelled.
import asyncio


async def sleeper(name, delay):
    try:
        await asyncio.sleep(delay)
        print(name, "woke")
        return name
    except asyncio.CancelledError:
        print(name, "cancelled")
        raise
    finally:
        print(name, "finally")


async def stubborn():
    try:
        await asyncio.sleep(1)
    except asyncio.CancelledError:
        print("stubborn caught it")
    await asyncio.sleep(0.04)
    return "stubborn finished"


async def leftover():
    try:
        await asyncio.sleep(10)
    finally:
        print("leftover cleaned up")


async def main():
    t = asyncio.create_task(sleeper("a", 1))
    await asyncio.sleep(0.04)
    print("cancel", t.cancel(), t.done())
    try:
        await t
    except asyncio.CancelledError:
        print("awaiting a cancelled task raises", t.cancelled(), t.done())
    print("cancel again", t.cancel())

    s = asyncio.create_task(stubborn())
    await asyncio.sleep(0.04)
    s.cancel()
    print(await s, s.cancelled())

    # Cancelled before it ever ran: its body never starts.
    never = asyncio.create_task(sleeper("never", 1))
    never.cancel()
    try:
        await never
    except asyncio.CancelledError:
        print("never started", never.cancelled())

    # A task waiting for another task: cancelling the waiter leaves the other running.
    inner = asyncio.create_task(sleeper("inner", 0.12))

    async def waiter():
        try:
            return await inner
        except asyncio.CancelledError:
            print("waiter cancelled")
            raise

    w = asyncio.create_task(waiter())
    await asyncio.sleep(0.04)
    w.cancel()
    await asyncio.sleep(0.2)
    print("inner", inner.done(), inner.cancelled(), w.cancelled())

    # Cancelling a waiter cancels what it waits for; if that one carries on, so does the waiter.
    shielded = asyncio.create_task(stubborn())

    async def patient():
        return await shielded

    p = asyncio.create_task(patient())
    await asyncio.sleep(0.04)
    p.cancel()
    print("patient got", await p, p.cancelled())

    # A task that cancels itself receives the error at its next wait.
    async def self_cancel():
        asyncio.current_task().cancel()
        print("still running")
        try:
            await asyncio.sleep(0)
        except asyncio.CancelledError:
            print("self cancelled")
        return "recovered"

    print(await asyncio.create_task(self_cancel()))

    done = asyncio.create_task(sleeper("quick", 0))
    await asyncio.sleep(0.04)
    print("cancel a finished task", done.cancel(), done.result())

    asyncio.create_task(leftover())
    await asyncio.sleep(0)
    print("main returns")
    return "ok"


print(asyncio.run(main()))
