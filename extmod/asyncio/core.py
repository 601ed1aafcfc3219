# The scheduler: one run queue of tasks ordered by wake-up time (a pairing heap in _asyncio),
# the coroutine steps, and the waits on streams through select.poll, which is also how the
# board idles until the next task is due.

from _asyncio import CancelledError, InvalidStateError, Task, TaskQueue, suspend, ticks, ticks_add, ticks_diff
import select

# The scheduler's state; run() starts it afresh.
_queue = None
_current = None
_io = None
_tasks = None


class _IOQueue:
    # Tasks waiting until a stream can be read or written: per stream a pair of queues.
    def __init__(self):
        self.poller = select.poll()
        self.waiting = {}

    def queue(self, stream, index):
        entry = self.waiting.get(stream)
        if entry is None:
            entry = self.waiting[stream] = [None, None]
        if entry[index] is None:
            entry[index] = TaskQueue()
        self._register(stream, entry)
        return entry[index]

    def _register(self, stream, entry):
        mask = (select.POLLIN if entry[0] is not None else 0) | (select.POLLOUT if entry[1] is not None else 0)
        if mask:
            self.poller.register(stream, mask)
        else:
            # Nobody waits for it any more.
            self.poller.unregister(stream)
            del self.waiting[stream]

    def wait(self, timeout_ms):
        # Waiters that were cancelled leave empty queues behind; drop them before polling.
        for stream, entry in list(self.waiting.items()):
            if (entry[0] is not None and not entry[0]) or (entry[1] is not None and not entry[1]):
                for i in (0, 1):
                    if entry[i] is not None and not entry[i]:
                        entry[i] = None
                self._register(stream, entry)
        for stream, events in self.poller.poll(timeout_ms):
            entry = self.waiting[stream]
            if events & ~select.POLLOUT and entry[0] is not None:
                _wake_all(entry[0])
                entry[0] = None
            if events & ~select.POLLIN and entry[1] is not None:
                _wake_all(entry[1])
                entry[1] = None
            self._register(stream, entry)


def _wake_all(queue):
    while queue:
        _queue.push(queue.pop())


def _reset():
    global _queue, _current, _io, _tasks
    _queue = TaskQueue()
    _current = None
    _io = _IOQueue()
    _tasks = set()  # the tasks not yet done


_reset()


def current_task():
    return _current


def create_task(coro):
    if not hasattr(coro, "send"):
        raise TypeError("coroutine expected")
    t = Task(coro, _queue)
    _queue.push(t)
    _tasks.add(t)
    return t


def ensure_future(aw):
    return aw if type(aw) is Task else create_task(aw)


async def sleep_ms(ms, result=None):
    await suspend(ms if ms > 0 else 0)
    return result


async def sleep(delay, result=None):
    await suspend(int(delay * 1000 + 0.5) if delay > 0 else 0)
    return result


async def wait_readable(stream):
    await _io.queue(stream, 0)


async def wait_writable(stream):
    await _io.queue(stream, 1)


def _report(task, exc):
    print("Task exception wasn't retrieved")
    try:
        import traceback
        traceback.print_exception(exc)
    except ImportError:
        print(repr(exc))


def _step(t):
    global _current
    _current = t
    exc = t.data
    try:
        if exc is None:
            request = t.coro.send(None)
        else:
            t.data = None
            request = t.coro.throw(exc)
    except StopIteration as e:
        _tasks.discard(t)
        t._finish(e.value)
        return
    except (KeyboardInterrupt, SystemExit):
        raise
    except BaseException as e:
        _tasks.discard(t)
        if not t._fail(e) and not isinstance(e, CancelledError):
            _report(t, e)
        return
    finally:
        _current = None
    if t.data is not None or request is None:
        # Cancelled while it ran, or a plain yield: it goes on after the others due now.
        _queue.push(t)
    elif type(request) is int:
        _queue.push(t, ticks_add(ticks(), request))
    elif type(request) is TaskQueue:
        request.push(t)
    else:
        t.data = RuntimeError("coroutine yielded an unknown request")
        _queue.push(t)


def _run_until(main):
    # Runs tasks until main is done (or, without main, until nothing is left to run).
    while main is None or not main.done():
        t = _queue.peek()
        if t is None:
            if not _io.waiting:
                return
            _io.wait(-1)
            continue
        delay = ticks_diff(t.ph_key, ticks())
        if delay > 0:
            _io.wait(delay)
            continue
        if _io.waiting:
            _io.wait(0)
        _queue.pop()
        _step(t)


def _cancel_remaining():
    for t in list(_tasks):
        t.cancel()
    _run_until(None)


class Loop:
    # The one event loop, for programs written against the loop interface.
    def __init__(self):
        self._stopped = False

    def create_task(self, coro):
        return create_task(coro)

    def run_until_complete(self, aw):
        t = ensure_future(aw)
        t.add_done_callback(_taken)
        _run_until(t)
        if not t.done():
            raise RuntimeError("event loop stopped before the task completed")
        return t.result()

    def run_forever(self):
        self._stopped = False
        _run_until(self)

    # run_forever runs until stop(): the loop stands in for the main task.
    def done(self):
        return self._stopped

    def stop(self):
        self._stopped = True

    def close(self):
        _reset()


_loop = Loop()


def get_event_loop():
    return _loop


def new_event_loop():
    _reset()
    return _loop


def _taken(task):
    # The outcome of a main task is the caller's: it is not reported as lost.
    pass


def run(main):
    _reset()
    t = create_task(main)
    t.add_done_callback(_taken)
    try:
        _run_until(t)
        if not t.done():
            raise RuntimeError("event loop stopped before the task completed")
        # Like CPython: the tasks left over are cancelled and run to their end.
        _cancel_remaining()
    finally:
        _reset()
    return t.result()
