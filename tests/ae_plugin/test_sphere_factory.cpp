// The test build's Sphere, chosen by the test through QV_TEST_SPHERE: unset,
// the real one; "none", no Sphere at all, for tests of the host protocol that
// need no graphics processor; "fail:<text>", the failure a machine without a
// usable graphics processor gives; "fail-non-standard", a failure that is no
// standard exception; "fault", an access violation on the calling thread (the
// host thread of global setup).

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ae_param_ids.h"
#include "ae_param_table.h"
#include "sphere_factory.h"
#include "src/sphere/sphere.h"

std::unique_ptr<Sphere> CreateSphere(bool measureStages)
{
    const char* choice = std::getenv("QV_TEST_SPHERE");
    if (!choice || !*choice)
        return std::make_unique<Sphere>(MultisampleCount(DefaultChoice(ParamMultisampling)), measureStages);
    if (std::strcmp(choice, "none") == 0)
        return nullptr;
    if (std::strcmp(choice, "fail-non-standard") == 0)
        throw 42;
    if (std::strcmp(choice, "fault") == 0) {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
    if (std::strncmp(choice, "fail:", 5) == 0)
        throw std::runtime_error(choice + 5);
    throw std::logic_error(std::string("unknown QV_TEST_SPHERE ") + choice);
}
