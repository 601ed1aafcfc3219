// Interrupt context and interrupt masking.
//
// The board has one core: while a thread masks interrupts, no interrupt handler runs. On the
// multicore host every interrupt handler runs holding one host lock (the CPU lock) and masking
// takes the same lock, so masked sections and handlers exclude each other. The scheduler lock
// is the same lock. A thread that blocks in a kernel wait gives the lock up until it wakes.
// Words shared without masking are std::atomic on the host.
#pragma once

// Returns a key for irq_unlock; masks nest.
unsigned int irq_lock(void);
void irq_unlock(unsigned int key);
void k_sched_lock(void);
void k_sched_unlock(void);
bool k_is_in_isr(void);

// Simulation: the calling thread holds the mask (or is an interrupt handler).
bool sim_irq_held(void);

// Simulation: runs handler(arg) in interrupt context on the calling host thread, as soon as
// interrupts are not masked. Simulated devices raise their interrupts through it.
void sim_isr_run(void (*handler)(void *arg), void *arg);
// Simulation: raises an interrupt from wherever a device changes state. When the caller itself
// masks interrupts or is a handler, the interrupt is pended and runs as the mask comes off or
// the handler returns (a pending one is not pended twice); otherwise as sim_isr_run.
void sim_isr_raise(void (*handler)(void *arg), void *arg);
