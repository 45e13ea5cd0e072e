/*
 * Computes the colour of one fragment in double precision, as the expected value for a rendered
 * pixel. ShadeFragment first settles the view direction and the bumped normal, then gathers
 * environment and light terms, and finally adds self-illumination and fades the edge. The lit
 * amount summed over the lights also decides how self-illumination splits between shadowed and lit
 * parts, so the lights must come first.
 */
#include "tests/pipeline/reference_shading.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double UvPi = 3.1415926536;
constexpr double SpecularPi = 3.1415927;

vec3d Add(const vec3d& a, const vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vec3d Sub(const vec3d& a, const vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3d Mul(const vec3d& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(const vec3d& a, const vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec3d Cross(const vec3d& a, const vec3d& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector gives NaN, so the eye and any positioned light must not coincide with the
// fragment.
vec3d Normalize(const vec3d& v) { return Mul(v, 1.0 / std::sqrt(Dot(v, v))); }
vec3d Mix(const vec3d& a, const vec3d& b, double t) { return Add(a, Mul(Sub(b, a), t)); }
double Clamp01(double x) { return std::min(1.0, std::max(0.0, x)); }
vec3d Xyz(const qvsdk::vec4& v) { return {v.x, v.y, v.z}; }

rgba_d Add(const rgba_d& a, const rgba_d& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
rgba_d Mul(const rgba_d& a, const rgba_d& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
rgba_d Mul(const rgba_d& a, double k) { return {a.r * k, a.g * k, a.b * k, a.a * k}; }
rgba_d Rgba(const qvsdk::vec4& v) { return {v.x, v.y, v.z, v.w}; }
rgba_d Pow(const rgba_d& c, double e)
{
    return {std::pow(c.r, e), std::pow(c.g, e), std::pow(c.b, e), std::pow(c.a, e)};
}

double Fract(double x) { return x - std::floor(x); }

// Scales the HSV value of the colour by k, as the shading does it.
rgba_d AdjustBrightness(const rgba_d& c, double k)
{
    // Returning early keeps the colour exact; the round trip below adds small errors through its
    // epsilon.
    if (k == 1.0)
        return c;
    const double K[4] = {0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0};
    const double p[4] = {c.g < c.b ? c.b : c.g, c.g < c.b ? c.g : c.b, c.g < c.b ? K[3] : K[0],
                         c.g < c.b ? K[2] : K[1]};
    // After both sorting steps q[0] is the largest channel and the smaller of q[1] and q[3] the
    // smallest. (0.2, 0.4, 0.8) gives d = 0.6, h = 0.611 and s = 0.75; with k = 0.5 the result is
    // (0.1, 0.2, 0.4).
    const double q[4] = {c.r < p[0] ? p[0] : c.r, p[1], c.r < p[0] ? p[3] : p[2], c.r < p[0] ? c.r : p[0]};
    const double d = q[0] - std::min(q[3], q[1]);
    // Keeps the divisions finite for grey, where d is 0, and for black, where q[0] is 0 as well.
    const double e = 1e-10;
    const double h = std::fabs(q[2] + (q[3] - q[1]) / (6.0 * d + e));
    const double s = d / (q[0] + e);
    const double v = q[0] * k;
    const double L[4] = {1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0};
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
        const double pi = std::fabs(Fract(h + L[i]) * 6.0 - L[3]);
        rgb[i] = v * (1.0 + (Clamp01(pi - 1.0) - 1.0) * s);
    }
    return {rgb[0], rgb[1], rgb[2], c.a};
}

vec3d RotateUv(const vec3d& p, double cosR, double sinR)
{
    return {p.x * cosR - p.y * sinR, p.y * cosR + p.x * sinR, p.z};
}

// The inverse of RotateUv: normals read at rotated coordinates must be turned back before they
// meet the unrotated tangent.
vec3d UnrotateUv(const vec3d& p, double cosR, double sinR)
{
    return {p.x * cosR + p.y * sinR, p.y * cosR - p.x * sinR, p.z};
}

double SpecularTerm(const vec3d& N, double R, double ndotl, const vec3d& H, const vec3d& V)
{
    const double ndoth = std::max(0.0, Dot(N, H));
    // The offset keeps a above zero at R = 0, where it is 0.125 cubed, about 0.002. Then k is
    // positive too, and neither visibility divisor reaches zero at a grazing angle.
    const double a = std::pow(R * 0.875 + 0.125, 3.0);
    const double f = ndoth * ndoth * (a * a - 1.0) + 1.0;
    const double D = a * a / (SpecularPi * f * f);
    const double k = a / 2.0;
    const double ndotv = std::max(0.0, Dot(N, V));
    const double Gv = 1.0 / (ndotv * (1.0 - k) + k);
    const double Gl = 1.0 / (ndotl * (1.0 - k) + k);
    return D * Gv * Gl / 4.0 * ndotv;
}

double SmoothStep(double x)
{
    const double t = Clamp01(x);
    return t * t * (3.0 - 2.0 * t);
}

// The lights as the renderer passes them: ambient colours summed, at most
// eight others, nothing read after the eighth.
struct light_block {
    rgba_d ambient{0, 0, 0, 0};
    std::vector<light_properties> lights;
};

// The position in the list matters: an ambient light listed after the eighth other light is
// dropped, while one before it is summed.
light_block BlockOf(const std::vector<light_properties>& lights)
{
    light_block block;
    for (const light_properties& light : lights) {
        if (light.type == 3) {
            block.ambient = Add(block.ambient, Rgba(light.color));
            continue;
        }
        block.lights.push_back(light);
        if (block.lights.size() == 8)
            break;
    }
    return block;
}

}  // namespace

rgba_d ShadeFragment(const reference_scene& scene, const vec3d& position, const vec3d& normal)
{
    const material_properties& m = scene.material;
    const vec3d E = Normalize(Sub(scene.eye, position));
    const vec3d Nf = Normalize(normal);
    const double cosR = std::cos(m.uvRotation);
    const double sinR = std::sin(m.uvRotation);

    const rgba_d Dc{1, 1, 1, 1};
    const double g = m.glossiness;
    const rgba_d Ic{1, 1, 1, 1};

    vec3d Np = Nf;
    if (m.bumpTexture != 0) {
        // Planar XY coordinates: the model-space position is the world position here.
        const vec3d r = RotateUv({position.x, position.y, 0.0}, cosR, sinR);
        // With repeat 1 and offset 0, positions from -1 to 1 map to 0 to 1, and the rotation turns
        // about the texture's centre.
        const double u = r.x * 0.5 * m.uvRepeat.x + m.uvOffset.x + 0.5;
        const double v = r.y * 0.5 * m.uvRepeat.y + m.uvOffset.y + 0.5;
        const vec3d c = scene.normalMap(u, v);
        vec3d T = {std::max(c.x, 0.0) * 2.0 - 1.0, std::max(c.y, 0.0) * 2.0 - 1.0, std::max(c.z, 0.0) * 2.0 - 1.0};
        T.y *= m.flipNormalChannels ? -1.0 : 1.0;
        T = UnrotateUv(T, cosR, sinR);
        const vec3d t{1.0, 0.0, 0.0};
        const vec3d b = Normalize(Cross(Nf, t));
        // Intensity 0 gives (0, 0, 1), which leaves the surface normal as it was; values between
        // blend towards the map.
        const vec3d Tp = Normalize(Mix({0.0, 0.0, 1.0}, T, m.bumpIntensity));
        Np = Normalize(Add(Add(Mul(t, Tp.x), Mul(b, Tp.y)), Mul(Nf, Tp.z)));
    }

    rgba_d Er{0, 0, 0, 0};
    rgba_d Ed{0, 0, 0, 0};
    if (m.environmentTexture != 0) {
        const qvsdk::mat4 rotation = qvsdk::to_mat4(m.environmentRotation);
        auto rotate = [&](const vec3d& d) {
            return vec3d{rotation[0] * d.x + rotation[4] * d.y + rotation[8] * d.z,
                         rotation[1] * d.x + rotation[5] * d.y + rotation[9] * d.z,
                         rotation[2] * d.x + rotation[6] * d.y + rotation[10] * d.z};
        };
        // Gamma comes before brightness; the other way round the brightness factor would be raised
        // to the gamma too.
        auto lookup = [&](const vec3d& d, double level) {
            return AdjustBrightness(Pow(scene.environment(rotate(d), level), m.environmentGamma),
                                    m.environmentBrightness);
        };
        const double f = std::max(0.0, 1.0 - std::fabs(Dot(Np, E)));
        // Gloss sets the grazing strength from 0.4 to 1, and reflectivity moves it towards 1: with
        // both at 0.5 it is 0.7 + 0.3 * 0.5 = 0.85.
        const double rf = 1.0 - (1.0 - g) * 0.6 + (1.0 - (1.0 - (1.0 - g) * 0.6)) * m.reflectivity;
        const double t = m.reflectivity * 0.99 + 0.01;
        const double reflectivity = std::pow(f, 5.0) * rf * (1.0 - t) + t;
        const vec3d minusE = Mul(E, -1.0);
        const vec3d reflected = Sub(minusE, Mul(Np, 2.0 * Dot(Np, minusE)));
        // Full gloss reads level 0 and no gloss level 6, the level the diffuse reading below uses
        // whatever the gloss.
        Er = Mul(lookup(Normalize(reflected), (1.0 - g) * 6.0), reflectivity);
        Ed = lookup(Np, 6.0);
    }

    // These values stand for the unlit case: full diffuse light, so the model colour passes
    // unchanged, and self-illumination treated as fully lit.
    double A = 1.0;
    rgba_d Ld{1, 1, 1, 1};
    rgba_d Ls{0, 0, 0, 0};
    if (!m.unlitOnly) {
        A = 0.0;
        Ld = {0, 0, 0, 0};
        const light_block block = BlockOf(scene.lights);
        for (const light_properties& light : block.lights) {
            const vec3d L = light.type == 0 ? Normalize(Mul(Xyz(light.direction), -1.0))
                                            : Normalize(Sub(Xyz(light.position), position));
            double s = 1.0;
            if (light.type == 1) {
                const double coneCos = std::cos(light.coneAngle * 3.14159265358979 / 180.0 * 0.5);
                const double k = Dot(Xyz(light.direction), Mul(L, -1.0));
                if (k <= coneCos) {
                    s = 0.0;
                } else if (light.coneFeather > 0.0f) {
                    const double cone = std::acos(coneCos);
                    // The feather is a share of the half angle. A 90 degree cone with feather 0.5,
                    // seen 30 degrees off axis, gives (45 - 30) / 45 / 0.5 = 0.667, which the
                    // squared smooth step below turns into 0.549.
                    s = Clamp01(std::max(0.0, (cone - std::acos(std::min(k, 1.0))) / cone) / light.coneFeather);
                }
                s = Clamp01(SmoothStep(s) * SmoothStep(s));
            }
            const vec3d H = Normalize(Add(L, E));
            const double fl = Dot(Nf, L);
            // Fades out light from behind the true surface that a bumped normal would still catch.
            // It is 1 for fl >= 0 and reaches 0 at fl = -1 with falloff 0, but already at -0.01
            // with falloff 1.
            const double clip = 1.0 - Clamp01(fl * -(1.0 / (1.0 - m.bumpFalloff * 0.99)));
            const double nl = Dot(Np, L);
            const double cnl = std::max(0.0, nl);
            const rgba_d color = Rgba(light.color);
            // May add a negative amount for a light behind the surface; the sum is clamped only
            // once all lights are in.
            A += s * (fl + (nl - fl) * m.bumpInfluence * clip) *
                 Clamp01((color.r + color.g + color.b) / 3.0);
            Ls = Add(Ls, Mul(color, s * cnl * clip * SpecularTerm(Np, 1.0 - g, cnl, H, E)));
            Ld = Add(Ld, Mul(color, s * cnl * clip));
        }
        Ls = Mul(Ls, m.specular);
        Ld = Add(Mul(Ld, m.diffuse), Mul(block.ambient, m.ambient));
    }

    // Self-illumination, with the contrast and the fresnel shaping of its uniforms.
    const vec3d Ni = Normalize(Mix(Nf, Np, m.bumpInfluence));
    double fresnel = 1.0;
    if (m.fresnelBias >= 0.01) {
        const double incidence = Clamp01(Dot(Ni, E));
        // A positive setting dims the centre and a negative one the rim; its size says how far. At
        // 0.5 with bias 1, a surface seen head on keeps half.
        const double i = m.fresnel > 0.0f ? 1.0 - incidence : incidence;
        fresnel = std::pow(i, m.fresnelBias) * std::fabs(m.fresnel) + 1.0 - std::fabs(m.fresnel);
    }
    const rgba_d I = Mul(Mul(Ic, Rgba(m.illuminationColor)), fresnel);
    const double x = Clamp01(A + m.shadowLightExpansion);
    const double c = m.shadowLightContrast;
    const double p = std::pow(2.0, std::max(c - 1.0, 0.0) * 1.5) * std::min(c, 1.0);
    const rgba_d Is = Mul(I, std::pow(1.0 - x, p) * std::max(0.0, 1.0 - std::max(0.0, double(m.shadowLight))));
    const rgba_d Il = Mul(I, std::pow(x, p) * std::max(0.0, 1.0 - std::max(0.0, -double(m.shadowLight))));

    rgba_d color = Add(Add(Add(Add(Mul(Mul(Rgba(m.modelColor), Dc), Add(Ed, Ld)), Ls), Is), Il), Er);
    // The sums above also ran over alpha, which means nothing there, so it is replaced.
    color.a = Dc.a * m.modelColor.w;

    if (m.edgeFeather > 0.0f || m.edgeShrink > 0.0f) {
        const double ef = std::max(0.001, double(m.edgeFeather));
        // Runs from 1 facing the eye to 0 at the silhouette. At 60 degrees it is 0.333; shrink 0.2
        // makes that 0.167, and feather 0.5 then leaves a third of the alpha.
        const double e = 1.0 - std::acos(std::max(0.0, Dot(E, Nf))) / (UvPi * 0.5);
        const double shrunk = Clamp01((e - m.edgeShrink) / (1.0 - m.edgeShrink * 0.999));
        color.a *= Clamp01(1.0 - (ef - shrunk) / ef);
    }
    // Premultiplying last lets the edge fade darken the colour along with the alpha.
    return {color.r * color.a, color.g * color.a, color.b * color.a, color.a};
}
