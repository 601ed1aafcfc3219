# Event wakes every waiter in the order they came; Lock lets one task in at a time, first come
# first served, also through async with; a cancelled waiter does not break the lock.
import asyncio


async def wait_for_event(name, event):
    print(name, "waits")
    await event.wait()
    print(name, "woken", event.is_set())


async def use(lock, name, hold):
    async with lock:
        print(name, "has the lock", lock.locked())
        await asyncio.sleep(hold)
    print(name, "released")


async def main():
    event = asyncio.Event()
    waiters = [asyncio.create_task(wait_for_event(n, event)) for n in ("w1", "w2", "w3")]
    await asyncio.sleep(0.04)
    print("set", event.is_set())
    event.set()
    for w in waiters:
        await w
    print(await event.wait())
    event.clear()
    print("cleared", event.is_set())
    late = asyncio.create_task(wait_for_event("late", event))
    await asyncio.sleep(0.04)
    event.set()
    await late

    lock = asyncio.Lock()
    print("locked", lock.locked())
    await asyncio.gather(use(lock, "first", 0.08), use(lock, "second", 0.04), use(lock, "third", 0))
    print("locked", lock.locked())

    await lock.acquire()
    blocked = asyncio.create_task(use(lock, "cancelled", 0))
    after = asyncio.create_task(use(lock, "after", 0))
    await asyncio.sleep(0.04)
    blocked.cancel()
    await asyncio.sleep(0.04)
    print("still held", lock.locked(), blocked.cancelled())
    lock.release()
    await after
    print("locked", lock.locked())
    try:
        lock.release()
    except RuntimeError:
        print("release of a free lock raises RuntimeError")


asyncio.run(main())
