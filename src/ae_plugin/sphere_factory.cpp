#include "sphere_factory.h"

#include "ae_param_ids.h"
#include "ae_param_table.h"
#include "src/sphere/sphere.h"

std::unique_ptr<Sphere> CreateSphere(bool measureStages)
{
    return std::make_unique<Sphere>(MultisampleCount(DefaultChoice(ParamMultisampling)), measureStages);
}
