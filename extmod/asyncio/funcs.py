# gather and wait_for.

from . import core
from .event import Event


async def gather(*aws, return_exceptions=False):
    tasks = [core.ensure_future(a) for a in aws]
    if not tasks:
        return []
    state = [len(tasks), None]  # tasks still running, the first exception
    finished = Event()

    def on_done(t):
        state[0] -= 1
        if not return_exceptions and state[1] is None and (t.cancelled() or t.exception() is not None):
            state[1] = t
            finished.set()
        if state[0] == 0:
            finished.set()

    for t in tasks:
        t.add_done_callback(on_done)
    try:
        await finished.wait()
    except core.CancelledError:
        for t in tasks:
            t.cancel()
        raise
    if state[1] is not None:
        return state[1].result()  # raises its exception
    results = []
    for t in tasks:
        try:
            results.append(t.result())
        except BaseException as e:
            results.append(e)
    return results


async def wait_for(aw, timeout):
    if timeout is None:
        return await aw
    t = core.ensure_future(aw)
    if timeout <= 0:
        if t.done():
            return t.result()
        t.cancel()
        try:
            await t
        except core.CancelledError:
            pass
        raise TimeoutError
    expired = [False]

    async def expire():
        await core.sleep(timeout)
        if not t.done():
            expired[0] = True
            t.cancel()

    timer = core.create_task(expire())
    try:
        return await t
    except core.CancelledError:
        if expired[0]:
            raise TimeoutError
        # The waiting task itself was cancelled: so is what it waited for.
        t.cancel()
        raise
    finally:
        timer.cancel()


def wait_for_ms(aw, timeout):
    return wait_for(aw, timeout / 1000 if timeout is not None else None)
