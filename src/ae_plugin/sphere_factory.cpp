#include "sphere_factory.h"

#include "src/sphere/sphere.h"

std::unique_ptr<Sphere> CreateSphere()
{
    return std::make_unique<Sphere>();
}
