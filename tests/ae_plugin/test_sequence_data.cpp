// The instance's sequence data: a cache that flattens to nothing and comes
// back empty.

#include <cstdint>
#include <cstring>
#include <vector>

#include "ae_records.h"
#include "plugin_fixture.h"
#include "src/renderer/render_records.h"

namespace {

class SequenceDataTest : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        StartEffect();
    }

    // The record of a live handle, with every slot empty.
    void ExpectEmptyRecord(PF_Handle handle)
    {
        ASSERT_NE(handle, nullptr);
        ASSERT_TRUE(host->Handles().Live(handle));
        ASSERT_EQ(host->Handles().Size(handle), sizeof(ae_instance_properties));
        EXPECT_EQ(host->Handles().LockCount(handle), 0);
        const auto* record = static_cast<const ae_instance_properties*>(*handle);
        for (const instance_map_slot& slot : record->slots) {
            EXPECT_EQ(slot.texture, 0u);
            EXPECT_EQ(slot.width, 0);
            EXPECT_EQ(slot.height, 0);
            EXPECT_EQ(slot.mode, 0);
        }
    }

    // Makes the instance's record look used, as renders leave it.
    void Dirty(PF_Handle handle)
    {
        auto* record = static_cast<ae_instance_properties*>(*handle);
        for (instance_map_slot& slot : record->slots) {
            slot.width = 640;
            slot.height = 480;
            slot.mode = 2;
            std::memset(slot.parameterState, 0xAB, sizeof slot.parameterState);
        }
    }
};

}  // namespace

TEST_F(SequenceDataTest, SetupMakesAnEmptyRecord)
{
    ExpectEmptyRecord(host->SequenceData());
    EXPECT_EQ(host->LastOutData().sequence_data, host->SequenceData());
}

TEST_F(SequenceDataTest, FlatteningGivesZeroBytesAndRestoringAFreshRecord)
{
    const PF_Handle live = host->SequenceData();
    Dirty(live);

    ASSERT_EQ(host->SequenceFlatten(), PF_Err_NONE);
    const PF_Handle flat = host->SequenceData();
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(host->Handles().Live(flat));
    EXPECT_EQ(host->Handles().Size(flat), 0u);
    EXPECT_FALSE(host->Handles().Live(live));
    // The global handle and the flat one.
    EXPECT_EQ(host->Handles().LiveCount(), 2u);

    ASSERT_EQ(host->SequenceResetup(), PF_Err_NONE);
    EXPECT_FALSE(host->Handles().Live(flat));
    ExpectEmptyRecord(host->SequenceData());
    EXPECT_EQ(host->Handles().LiveCount(), 2u);
}

TEST_F(SequenceDataTest, RestoringIgnoresWhateverAProjectBrings)
{
    // An empty handle, an image with the container's header and one chunk, and
    // bytes that are no image at all all give the same fresh record.
    const std::vector<std::vector<std::uint8_t>> saved = {
        {},
        {'Q', 'V', 'C', 'H', 'F', 0, 0, 1, 5, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3},
        {0xFF, 0xFE, 0xFD},
    };
    for (const std::vector<std::uint8_t>& bytes : saved) {
        ASSERT_EQ(host->SequenceSetdown(), PF_Err_NONE);
        PF_Handle handle = host->Handles().New(bytes.size());
        if (!bytes.empty())
            std::memcpy(*handle, bytes.data(), bytes.size());
        host->SetSequenceData(handle);

        ASSERT_EQ(host->SequenceResetup(), PF_Err_NONE);
        EXPECT_FALSE(host->Handles().Live(handle));
        ExpectEmptyRecord(host->SequenceData());
    }
}

TEST_F(SequenceDataTest, RestoringWithNoFlatDataMakesARecord)
{
    ASSERT_EQ(host->SequenceSetdown(), PF_Err_NONE);
    ASSERT_EQ(host->SequenceResetup(), PF_Err_NONE);
    ExpectEmptyRecord(host->SequenceData());
    EXPECT_EQ(host->Handles().LiveCount(), 2u);
}

TEST_F(SequenceDataTest, SetdownDisposesAndClearsBothRecords)
{
    const PF_Handle live = host->SequenceData();
    ASSERT_EQ(host->SequenceSetdown(), PF_Err_NONE);
    EXPECT_FALSE(host->Handles().Live(live));
    EXPECT_EQ(host->LastOutData().sequence_data, nullptr);
    EXPECT_EQ(host->SequenceData(), nullptr);
    EXPECT_EQ(host->Handles().LiveCount(), 1u);
}

// A host may put a flat handle down without restoring it first, or flatten
// twice: a handle too small for a record is never read as one.
TEST_F(SequenceDataTest, AFlatHandleIsNeverReadAsARecord)
{
    ASSERT_EQ(host->SequenceFlatten(), PF_Err_NONE);
    const PF_Handle flat = host->SequenceData();

    ASSERT_EQ(host->SequenceFlatten(), PF_Err_NONE);
    EXPECT_FALSE(host->Handles().Live(flat));
    EXPECT_EQ(host->SequenceData(), nullptr);

    ASSERT_EQ(host->SequenceResetup(), PF_Err_NONE);
    ASSERT_EQ(host->SequenceFlatten(), PF_Err_NONE);
    ASSERT_EQ(host->SequenceSetdown(), PF_Err_NONE);
    EXPECT_EQ(host->Handles().LiveCount(), 1u);
}

TEST_F(SequenceDataTest, InstancesKeepTheirOwnRecords)
{
    const std::size_t second = host->AddInstance();
    ASSERT_EQ(host->SequenceSetup(second), PF_Err_NONE);
    ASSERT_NE(host->SequenceData(second), host->SequenceData(0));

    ASSERT_EQ(host->SequenceFlatten(0), PF_Err_NONE);
    ExpectEmptyRecord(host->SequenceData(second));
    ASSERT_EQ(host->SequenceSetdown(second), PF_Err_NONE);
    ASSERT_EQ(host->SequenceResetup(0), PF_Err_NONE);
    ExpectEmptyRecord(host->SequenceData(0));
}
