// The SPI bus lock as other modules use it (the display and SD-card drivers wait for it): the
// lock belongs to the thread that took it, and a wait ends at its deadline or on Ctrl-C.

#include <atomic>

#include "lib/rtos/kernel.h"
#include "py/objexcept.h"
#include "shared-bindings/busio/SPI.h"
#include "supervisor/shared/tick.h"
#include "tests/rtos/rtos_test_support.h"
#include "tests/support/ketch_test_vm.h"

DEVICE_DECLARE(flexcomm1_lpspi1);

namespace {

std::atomic<bool> interrupted{false};

class SpiLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        kt_test_vm_init();
        common_hal_busio_spi_construct_from_device(&bus, DEVICE_GET(flexcomm1_lpspi1));
        interrupted = false;
    }
    void TearDown() override { kt_test_vm_deinit(); }
    busio_spi_obj_t bus;
};

TEST_F(SpiLockTest, AnotherThreadWaitsUntilEveryTakeIsUnlocked) {
    ASSERT_TRUE(common_hal_busio_spi_try_lock(&bus));
    ASSERT_TRUE(common_hal_busio_spi_try_lock(&bus)); // the owner takes it again
    auto other_takes = [this] {
        bool taken = false;
        BoardThread other([&] {
            taken = common_hal_busio_spi_try_lock(&bus);
            if (taken) {
                common_hal_busio_spi_unlock(&bus);
            }
        });
        other.join();
        return taken;
    };
    EXPECT_FALSE(other_takes());
    common_hal_busio_spi_unlock(&bus);
    EXPECT_FALSE(common_hal_busio_spi_has_lock(&bus)); // one unlock clears it
    EXPECT_FALSE(other_takes());                       // but the second take still holds
    common_hal_busio_spi_unlock(&bus);
    EXPECT_TRUE(other_takes());
}

TEST_F(SpiLockTest, AWaitEndsAtItsDeadlineOrOnCtrlC) {
    EXPECT_FALSE(common_hal_busio_spi_wait_for_lock(&bus, 0)); // zero does not even try
    EXPECT_FALSE(common_hal_busio_spi_has_lock(&bus));
    EXPECT_TRUE(common_hal_busio_spi_wait_for_lock(&bus, 10));
    common_hal_busio_spi_unlock(&bus);
    k_sem held, release;
    k_sem_init(&held, 0, 1);
    k_sem_init(&release, 0, 1);
    BoardThread holder([&] {
        common_hal_busio_spi_try_lock(&bus);
        k_sem_give(&held);
        k_sem_take(&release, K_FOREVER);
        common_hal_busio_spi_unlock(&bus);
    });
    k_sem_take(&held, K_FOREVER);
    int64_t start = k_uptime_get();
    EXPECT_FALSE(common_hal_busio_spi_wait_for_lock(&bus, 30));
    EXPECT_GE(k_uptime_get() - start, 30);
    interrupted = true;
    EXPECT_FALSE(common_hal_busio_spi_wait_for_lock(&bus, 100000));
    k_sem_give(&release);
}

TEST_F(SpiLockTest, OnlyAnSpiBusPassesForOne) {
    EXPECT_EQ(validate_obj_is_spi_bus(KT_OBJ_FROM_PTR(&bus), KT_QSTR_spi), KT_OBJ_FROM_PTR(&bus));
    kt_obj_t raised = kt_test_catch([] { validate_obj_is_spi_bus(kt_obj_new_small_int(3), KT_QSTR_spi); });
    ASSERT_NE(raised, KT_OBJ_NULL);
    EXPECT_TRUE(kt_obj_exception_match(raised, &kt_type_TypeError));
}

} // namespace

// The supervisor's clock and the pending Ctrl-C, which this program does not link.
uint64_t supervisor_ticks_ms64(void) { return (uint64_t)k_uptime_get(); }
bool kt_hal_is_interrupted(void) { return interrupted; }
