# The operating-system substitute (threads, interrupts, kernel objects, clocks, devices, GPIO
# over the simulated pin bank, I2C, SPI and UART over simulated controllers, and the
# simulation's controls), used by the port layer and the simulated board.
add_library(lodestone_rtos STATIC
  ${CMAKE_CURRENT_LIST_DIR}/device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gpio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gpio_sim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hwinfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/i2c.cpp
  ${CMAKE_CURRENT_LIST_DIR}/irq.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernel_core.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mem_slab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msgq.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mutex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/poll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reboot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_i2c.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_kernel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_pins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_spi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_uart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/timer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uart.cpp)
find_package(Threads REQUIRED)
target_link_libraries(lodestone_rtos PUBLIC Threads::Threads)

# The operating system's standard allocator, on its own so that the port heap can use it
# without the rest of the kernel.
add_library(lodestone_libc_heap STATIC ${CMAKE_CURRENT_LIST_DIR}/libc_heap.cpp)
target_link_libraries(lodestone_libc_heap PUBLIC lodestone_tlsf Threads::Threads)
