# Event: tasks wait until the flag is set.

from . import core


class Event:
    def __init__(self):
        self._flag = False
        self._waiting = core.TaskQueue()

    def is_set(self):
        return self._flag

    def set(self):
        self._flag = True
        core._wake_all(self._waiting)

    def clear(self):
        self._flag = False

    async def wait(self):
        if not self._flag:
            await self._waiting
        return True
