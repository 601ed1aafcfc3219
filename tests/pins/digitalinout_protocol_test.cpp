// What other modules' bindings get when they take a pin where a DigitalInOut is expected.

#include <gtest/gtest.h>

#include <string>

#include "lib/rtos/gpio.h"
#include "lib/rtos/sim_pins.h"
#include "ports/zephyr/supervisor/port_heap.h"
#include "py/gc.h"
#include "py/objexcept.h"
#include "shared-bindings/digitalio/DigitalInOut.h"
#include "shared-bindings/microcontroller/Pin.h"
#include "tests/support/ketch_test_vm.h"

namespace {

// Checks how a pin argument is turned into a DigitalInOut, and which objects are refused with what
// message. The conversion hands back an object and a flag telling the caller whether it was newly
// made and is therefore the caller's to release. The fixture starts an interpreter and powers on
// the simulated pins for each test, and the last test, which checks the plain pin validators, sets
// up its interpreter itself.
class DigitalInOutProtocol : public ::testing::Test {
protected:
    void SetUp() override {
        kt_test_vm_init();
        sim_pins_power_on();
    }
    void TearDown() override {
        // A test below makes this port not ready; putting it back here covers a test that stops
        // early too.
        sim_device_set_ready(gpio_port_device(4), true);
        kt_test_vm_deinit();
    }
};

// Joins the exception's type and its message, so that one comparison checks both.
std::string error_of(kt_obj_t exc) {
    kt_test_capture_t out;
    kt_obj_print_helper(&out.print, exc, PRINT_STR);
    return std::string(kt_obj_get_type_str(exc)) + ": " + out.text;
}

TEST_F(DigitalInOutProtocol, APinGetsANewInputOnEitherHeapAndADigitalInOutIsUsedAsItIs) {
    kt_obj_t pin = KT_OBJ_FROM_PTR(MCU_PIN(4, 1));
    for (bool port_allocation : {false, true}) {
        // The first pass leaves the pin configured as an input; resetting makes the second pass
        // start from the same state.
        sim_pins_power_on();
        bool owns = false;
        kt_obj_t made = digitalinout_protocol_from_pin(pin, KT_QSTR_pin, false, port_allocation, &owns);
        EXPECT_TRUE(owns);
        ASSERT_TRUE(kt_obj_is_exact_type(made, &digitalio_digitalinout_type));
        digitalio_digitalinout_obj_t *self = (digitalio_digitalinout_obj_t *)KT_OBJ_TO_PTR(made);
        EXPECT_EQ(self->pin, MCU_PIN(4, 1));
        EXPECT_EQ(common_hal_digitalio_digitalinout_get_direction(self), DIRECTION_INPUT);
        sim_pin_info_t info;
        // The bank numbers pins across ports, 32 to a port, so pin 1 of port 4 is 129.
        sim_pin_info(4 * 32 + 1, &info);
        // Exact equality also rules out a pull resistor.
        EXPECT_EQ(info.flags, GPIO_INPUT);
        // The interpreter's heap is a block of the port heap: what tells them apart is the collector.
        EXPECT_EQ(gc_nbytes(self) == 0, port_allocation);
        // Passing the result back in must give the same object with the flag cleared, or a caller
        // would release something it does not own.
        kt_obj_t again = digitalinout_protocol_from_pin(made, KT_QSTR_pin, false, port_allocation, &owns);
        EXPECT_EQ(again, made);
        EXPECT_FALSE(owns);
        // The collector does not manage this block, so it has to be freed by hand.
        if (port_allocation) {
            port_free(self);
        }
    }
}

TEST_F(DigitalInOutProtocol, NoneNonPinsAndAPortThatIsNotReadyAreRefusedNamingTheArgument) {
    // Starts true so that the false below can only have been written by the call.
    bool owns = true;
    EXPECT_EQ(digitalinout_protocol_from_pin(kt_const_none, KT_QSTR_pin, true, false, &owns), kt_const_none);
    EXPECT_FALSE(owns);
    struct {
        kt_obj_t obj;
        // Allowing None excuses None alone: the integer row sets this and is still refused.
        bool allow_none;
        const char *error;
    } refused[] = {
        {kt_const_none, false, "TypeError: pin must be of type DigitalInOut, not NoneType"},
        {kt_obj_new_small_int(3), true, "TypeError: pin must be of type DigitalInOut, not int"},
    };
    for (const auto &c : refused) {
        kt_obj_t exc = kt_test_catch([&] { digitalinout_protocol_from_pin(c.obj, KT_QSTR_pin, c.allow_none, false, &owns); });
        ASSERT_NE(exc, KT_OBJ_NULL) << c.error;
        EXPECT_EQ(error_of(exc), c.error);
    }
    sim_device_set_ready(gpio_port_device(4), false);
    for (bool port_allocation : {false, true}) {
        // Measured before each attempt, so a block allocated before the failure and not given back
        // would show as a smaller largest free size.
        size_t free_before = port_heap_get_largest_free_size();
        kt_obj_t exc = kt_test_catch(
            [&] { digitalinout_protocol_from_pin(KT_OBJ_FROM_PTR(MCU_PIN(4, 1)), KT_QSTR_pin, false, port_allocation, &owns); });
        ASSERT_NE(exc, KT_OBJ_NULL);
        EXPECT_EQ(error_of(exc), "ValueError: Invalid pin");
        EXPECT_EQ(port_heap_get_largest_free_size(), free_before); // nothing left behind
    }
}

TEST(PinValidators, OnlyPinsPassAndNoneOnlyWhereAllowed) {
    kt_test_vm_init();
    kt_obj_t pin = KT_OBJ_FROM_PTR(MCU_PIN(0, 10));
    EXPECT_EQ(validate_obj_is_free_pin(pin, KT_QSTR_pin), MCU_PIN(0, 10));
    // None becomes a null pointer, which callers have to expect from this variant.
    EXPECT_EQ(validate_obj_is_free_pin_or_none(kt_const_none, KT_QSTR_pin), nullptr);
    // The name in the message comes from the second argument, hence value here and not pin.
    kt_obj_t exc = kt_test_catch([] { validate_obj_is_pin(kt_const_none, KT_QSTR_value); });
    ASSERT_NE(exc, KT_OBJ_NULL);
    EXPECT_EQ(error_of(exc), "TypeError: value must be of type Pin, not NoneType");
    kt_test_vm_deinit();
}

} // namespace
