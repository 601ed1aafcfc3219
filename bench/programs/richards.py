# A small operating-system kernel simulation: tasks of several kinds (idle, worker, two
# handlers, two devices) scheduled by priority, passing packets through queues, suspending,
# holding and releasing each other. The counts of queued packets and of holds are checked.
import sys

IDLE, WORKER, HANDLER_A, HANDLER_B, DEVICE_A, DEVICE_B = range(6)
DEVICE_PACKET, WORK_PACKET = 0, 1
BUFFER_SIZE = 4


class Packet:
    def __init__(self, link, destination, kind):
        self.link = link
        self.destination = destination
        self.kind = kind
        self.count = 0
        self.buffer = [0] * BUFFER_SIZE

    def queued_behind(self, queue):
        """Appends this packet to queue (a chain of packets, or None) and returns the chain."""
        self.link = None
        if queue is None:
            return self
        last = queue
        while last.link is not None:
            last = last.link
        last.link = self
        return queue


class Task:
    def __init__(self, kernel, ident, priority, queue):
        self.kernel = kernel
        self.ident = ident
        self.priority = priority
        self.queue = queue
        self.waiting = False
        self.held = False
        self.has_packet = queue is not None
        kernel.add(self)

    def blocked(self):
        return self.held or (self.waiting and not self.has_packet)

    def take(self, packet):
        """A packet arrives for this task; returns the task the kernel should run next."""
        if self.queue is None:
            self.queue = packet
            self.has_packet = True
            if self.priority > self.kernel.current.priority:
                return self
        else:
            self.queue = packet.queued_behind(self.queue)
        return self.kernel.current

    def run(self):
        packet = None
        if self.waiting and self.has_packet:
            packet = self.queue
            self.queue = packet.link
            self.has_packet = self.queue is not None
            self.waiting = False
        return self.step(packet)


class IdleTask(Task):
    def __init__(self, kernel, ident, priority, rounds):
        Task.__init__(self, kernel, ident, priority, None)
        self.seed = 1
        self.rounds = rounds

    def step(self, packet):
        self.rounds -= 1
        if self.rounds == 0:
            return self.kernel.hold_current()
        if self.seed & 1 == 0:
            self.seed >>= 1
            return self.kernel.release(DEVICE_A)
        self.seed = (self.seed >> 1) ^ 0xD008
        return self.kernel.release(DEVICE_B)


class WorkerTask(Task):
    def __init__(self, kernel, ident, priority, queue):
        Task.__init__(self, kernel, ident, priority, queue)
        self.target = HANDLER_A
        self.letter = 0

    def step(self, packet):
        if packet is None:
            return self.kernel.wait_current()
        self.target = HANDLER_B if self.target == HANDLER_A else HANDLER_A
        packet.destination = self.target
        packet.count = 0
        for i in range(BUFFER_SIZE):
            self.letter = self.letter + 1 if self.letter < 26 else 1
            packet.buffer[i] = self.letter
        return self.kernel.send(packet)


class HandlerTask(Task):
    def __init__(self, kernel, ident, priority, queue):
        Task.__init__(self, kernel, ident, priority, queue)
        self.work = None
        self.devices = None

    def step(self, packet):
        if packet is not None:
            if packet.kind == WORK_PACKET:
                self.work = packet.queued_behind(self.work)
            else:
                self.devices = packet.queued_behind(self.devices)
        work = self.work
        if work is not None:
            n = work.count
            if n >= BUFFER_SIZE:
                self.work = work.link
                return self.kernel.send(work)
            device = self.devices
            if device is not None:
                self.devices = device.link
                device.count = work.buffer[n]
                work.count = n + 1
                return self.kernel.send(device)
        return self.kernel.wait_current()


class DeviceTask(Task):
    def __init__(self, kernel, ident, priority):
        Task.__init__(self, kernel, ident, priority, None)
        self.pending = None
        self.output = 0

    def step(self, packet):
        if packet is None:
            pending = self.pending
            if pending is None:
                return self.kernel.wait_current()
            self.pending = None
            return self.kernel.send(pending)
        self.pending = packet
        self.output = (self.output * 31 + packet.count) & 0xFFFF
        return self.kernel.hold_current()


class Kernel:
    def __init__(self):
        self.tasks = [None] * 6
        self.by_priority = []
        self.current = None
        self.sent = 0
        self.holds = 0

    def add(self, task):
        self.tasks[task.ident] = task
        self.by_priority.append(task)
        self.by_priority.sort(key=lambda t: -t.priority)

    def next_runnable(self, after):
        tasks = self.by_priority
        i = tasks.index(after) + 1
        while i < len(tasks):
            if not tasks[i].blocked():
                return tasks[i]
            i += 1
        return None

    def first_runnable(self):
        for task in self.by_priority:
            if not task.blocked():
                return task
        return None

    def hold_current(self):
        self.holds += 1
        self.current.held = True
        return self.next_runnable(self.current)

    def wait_current(self):
        self.current.waiting = True
        return self.current

    def release(self, ident):
        task = self.tasks[ident]
        task.held = False
        return task if task.priority > self.current.priority else self.current

    def send(self, packet):
        target = self.tasks[packet.destination]
        self.sent += 1
        packet.link = None
        packet.destination = self.current.ident
        return target.take(packet)

    def schedule(self):
        task = self.first_runnable()
        while task is not None:
            if task.blocked():
                task = self.next_runnable(task)
            else:
                self.current = task
                task = task.run()


def simulate(rounds):
    kernel = Kernel()
    IdleTask(kernel, IDLE, 0, rounds)
    work = Packet(None, WORKER, WORK_PACKET)
    work = Packet(work, WORKER, WORK_PACKET)
    WorkerTask(kernel, WORKER, 1000, work).waiting = True
    for handler, device, priority in ((HANDLER_A, DEVICE_A, 2000), (HANDLER_B, DEVICE_B, 3000)):
        devices = Packet(None, device, DEVICE_PACKET)
        devices = Packet(devices, device, DEVICE_PACKET)
        devices = Packet(devices, device, DEVICE_PACKET)
        HandlerTask(kernel, handler, priority, devices).waiting = True
    for device, priority in ((DEVICE_A, 4000), (DEVICE_B, 5000)):
        DeviceTask(kernel, device, priority).waiting = True
    kernel.schedule()
    return kernel.sent, kernel.holds, kernel.tasks[DEVICE_A].output, kernel.tasks[DEVICE_B].output


def main(rounds, repeats):
    for _ in range(repeats):
        result = simulate(rounds)
    print("packets sent %d, holds %d, device outputs %d %d" % result)


SIZES = {"full": (10000, 20), "small": (10000, 2), "board": (2000, 1)}
main(*SIZES[sys.argv[1] if len(sys.argv) > 1 else "full"])
