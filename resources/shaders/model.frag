#version 330

// The sphere's look: texture coordinates, maps, normal mapping, up to eight
// lights with a GGX specular term, image-based light from the environment
// cube, self-illumination, silhouette feathering. Writes premultiplied colour.

in vec3 pixelPosition;
in vec3 normal;
in vec4 tangent;
in vec3 originalPosition;
in vec3 vertexPosition;
in vec3 vertexNormal;

layout(location = 0) out vec4 outColor;

const int maxLights = 8;

struct LightRecord {
    vec3 position;
    vec3 direction;
    vec4 color;
    int lightType;
    int falloffType;
    float falloff;
    float spotConeCos;
    float spotFeather;
    int pad0;
    int pad1;
    int pad2;
};

layout(std140) uniform Lights {
    int numLights;
    int pad0;
    int pad1;
    int pad2;
    vec4 ambientLights;
    LightRecord lights[maxLights];
};

uniform mat4 normalMatrix;
uniform mat4 environmentRotation;
uniform vec3 eyePosition;
uniform vec4 modelColor;
uniform int uvType;

uniform float diffuseGamma;
uniform float glossinessGamma;
uniform float illuminationGamma;
uniform float environmentGamma;
uniform float diffuseBlend;
uniform float edgeFeather;
uniform float edgeShrink;
uniform float diffuseBrightness;
uniform float glossinessBrightness;
uniform float illuminationBrightness;
uniform float environmentBrightness;

uniform int useDiffuseTexture;
uniform int useGlossinessTexture;
uniform int useIlluminationTexture;
uniform int useNormalTexture;
uniform int useEnvironmentTexture;

uniform vec4 illuminationColor;
uniform float ambientAmount;
uniform float diffuseAmount;
uniform float glossinessAmount;
uniform float specularAmount;
uniform float reflectivityAmount;
uniform float normalAmount;
uniform float normalInvertGreen;
uniform float clipLighting;
uniform float illuminationFresnel;
uniform float illuminationFresnelBias;
uniform float illuminationShadowLight;
uniform float illuminationShadowLightContrast;
uniform float illuminationShadowLightExpand;
uniform float illuminationBumpInfluence;

uniform vec2 uvRepeat;
uniform vec2 uvOffset;
uniform float uvFeathering;
uniform vec2 uvRotation;

uniform sampler2D diffuseSampler;
uniform sampler2D glossinessSampler;
uniform sampler2D illuminationSampler;
uniform sampler2D normalSampler;
uniform samplerCube environmentSampler;

uniform int unlitMode;
uniform int flattenBottom;

const float uvPi = 3.1415926536;
const float specularPi = 3.1415927;
const vec3 third = vec3(1.0 / 3.0);

vec2 rotateUv(vec2 p)
{
    return vec2(p.x * uvRotation.x - p.y * uvRotation.y, p.y * uvRotation.x + p.x * uvRotation.y);
}

vec2 unrotateUv(vec2 p)
{
    return vec2(p.x * uvRotation.x + p.y * uvRotation.y, p.y * uvRotation.x - p.x * uvRotation.y);
}

vec3 rgbToHsv(vec3 c)
{
    const vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = c.g < c.b ? vec4(c.b, c.g, K.w, K.z) : vec4(c.g, c.b, K.x, K.y);
    vec4 q = c.r < p.x ? vec4(p.x, p.y, p.w, c.r) : vec4(c.r, p.y, p.z, p.x);
    float d = q.x - min(q.w, q.y);
    const float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 hsvToRgb(vec3 c)
{
    const vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);
    vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);
    return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);
}

vec4 adjustBrightness(vec4 c, float k)
{
    if (k == 1.0)
        return c;
    vec3 hsv = rgbToHsv(c.rgb);
    hsv.z *= k;
    return vec4(hsvToRgb(hsv), c.a);
}

vec3 triplanarWeights(vec3 n)
{
    vec3 w = normalize(max(abs(n), vec3(0.00001)));
    w = pow(w, vec3(uvFeathering));
    w /= w.x + w.y + w.z;
    return w * vec3(greaterThan(n, vec3(0.0)));
}

vec2 projectUv(vec2 p)
{
    return rotateUv(p) * uvRepeat + uvOffset + 0.5;
}

vec4 triplanarColor(sampler2D map, vec3 n, vec3 q)
{
    vec3 w = triplanarWeights(n);
    vec3 s = q * 0.5;
    return texture(map, projectUv(s.zy)) * w.x
        + texture(map, projectUv(s.xz)) * w.y
        + texture(map, projectUv(s.xy)) * w.z;
}

vec3 triplanarNormal(vec3 m, vec3 n, vec3 q, vec3 k)
{
    vec3 w = triplanarWeights(m);
    vec3 s = q * 0.5 * k;
    vec3 X = texture(normalSampler, projectUv(s.zy)).xyz * 2.0 - 1.0;
    vec3 Y = texture(normalSampler, projectUv(s.xz)).xyz * 2.0 - 1.0;
    vec3 Z = texture(normalSampler, projectUv(s.xy)).xyz * 2.0 - 1.0;
    X.y *= normalInvertGreen;
    Y.y *= normalInvertGreen;
    Z.y *= normalInvertGreen;
    X = vec3(unrotateUv(X.xy) * vec2(k.z, 1.0) + n.zy, n.x);
    Y = vec3(unrotateUv(Y.xy) * vec2(k.x, k.z) + n.xz, n.y);
    Z = vec3(unrotateUv(Z.xy) * vec2(k.x, 1.0) + n.xy, n.z);
    return mat3(normalMatrix) * (X.zyx * w.x + Y.xzy * w.y + Z.xyz * w.z);
}

vec4 sampleMap(sampler2D map, vec2 t, vec2 gradientX, vec2 gradientY, bool normalMap)
{
    vec4 c;
    if (uvType == 1) {
        c = textureGrad(map, (rotateUv(t - 0.5) + 0.5) * uvRepeat + uvOffset, gradientX, gradientY);
    } else if (uvType == 2) {
        if (normalMap) {
            vec3 P = triplanarNormal(vertexNormal, vertexNormal, vertexPosition, vec3(-1.0, 1.0, 1.0));
            vec3 N = triplanarNormal(-vertexNormal, vertexNormal, vertexPosition, vec3(1.0, 1.0, -1.0));
            return vec4(normalize(P + N), 1.0);
        }
        c = triplanarColor(map, vertexNormal, vertexPosition * vec3(-1.0, 1.0, 1.0))
            + triplanarColor(map, -vertexNormal, vertexPosition * vec3(1.0, 1.0, -1.0));
    } else if (uvType == 3) {
        c = texture(map, rotateUv(vertexPosition.xy) * 0.5 * uvRepeat + uvOffset + 0.5);
    } else if (uvType == 4) {
        c = texture(map, rotateUv(vertexPosition.xz) * 0.5 * uvRepeat + uvOffset + 0.5);
    } else {
        c = texture(map, rotateUv(vertexPosition.zy) * 0.5 * uvRepeat + uvOffset + 0.5);
    }

    c = max(c, vec4(0.0));
    if (normalMap) {
        c.xyz = c.xyz * 2.0 - 1.0;
        c.y *= normalInvertGreen;
        c.xy = unrotateUv(c.xy);
    }
    return c;
}

float specularTerm(vec3 N, float R, float ndotl, vec3 H, vec3 V)
{
    float ndoth = max(0.0, dot(N, H));
    float r = R * 0.875 + 0.125;
    float a = r * r * r;
    float a2 = a * a;
    float f = ndoth * ndoth * (a2 - 1.0) + 1.0;
    float D = a2 / (specularPi * f * f);
    float k = a / 2.0;
    float ndotv = max(0.0, dot(N, V));
    float Gv = 1.0 / (ndotv * (1.0 - k) + k);
    float Gl = 1.0 / (ndotl * (1.0 - k) + k);
    return D * Gv * Gl / 4.0 * ndotv;
}

float fresnelFactor(float incidence)
{
    if (illuminationFresnelBias < 0.01)
        return 1.0;
    float i = illuminationFresnel > 0.0 ? 1.0 - incidence : incidence;
    float amount = abs(illuminationFresnel);
    return pow(i, illuminationFresnelBias) * amount + 1.0 - amount;
}

vec4 environmentSample(vec3 direction, float lod)
{
    vec4 c = pow(textureLod(environmentSampler, direction, lod), vec4(environmentGamma));
    return adjustBrightness(c, environmentBrightness);
}

// The spot factor of one light for a pixel in direction L from it.
float spotFactor(LightRecord light, vec3 L)
{
    // Rounding can push the cosine just past 1 on the cone's axis, where acos is undefined.
    float k = min(dot(light.direction, -L), 1.0);
    float s = 1.0;
    if (k <= light.spotConeCos) {
        s = 0.0;
    } else if (light.spotFeather > 0.0) {
        float cone = acos(light.spotConeCos);
        s = clamp(max(0.0, (cone - acos(k)) / cone) / light.spotFeather, 0.0, 1.0);
    }
    float smoothed = smoothstep(0.0, 1.0, s);
    return clamp(smoothed * smoothed, 0.0, 1.0);
}

void main()
{
    vec3 E = normalize(eyePosition - pixelPosition);
    vec3 Nf = normalize(normal);
    if (!gl_FrontFacing)
        Nf = -Nf;

    vec2 t = vec2(0.0);
    vec2 gradientX = vec2(0.0);
    vec2 gradientY = vec2(0.0);
    if (uvType == 1) {
        vec3 d = normalize(originalPosition);
        t.x = -atan(-d.x, -d.z) / (2.0 * uvPi) + 0.5;
        t.y = atan(d.y, sqrt(d.x * d.x + d.z * d.z)) / uvPi + 0.5;
        gradientX = vec2(length(dFdx(d.xy)) / (2.0 * uvPi), dFdx(t.y));
        gradientY = vec2(length(dFdy(d.xy)) / (2.0 * uvPi), dFdy(t.y));
    }

    vec4 Dc = vec4(1.0);
    if (useDiffuseTexture != 0) {
        vec4 s = sampleMap(diffuseSampler, t, gradientX, gradientY, false);
        s.rgb = pow(s.rgb, vec3(diffuseGamma));
        Dc = adjustBrightness(mix(vec4(1.0), s, diffuseBlend), diffuseBrightness);
    }

    float g = glossinessAmount;
    if (useGlossinessTexture != 0) {
        vec4 s = pow(sampleMap(glossinessSampler, t, gradientX, gradientY, false), vec4(glossinessGamma));
        s = adjustBrightness(s, glossinessBrightness);
        g *= clamp(dot(s.rgb, third), 0.0, 1.0);
    }

    vec4 Ic = vec4(1.0);
    if (useIlluminationTexture != 0) {
        vec4 s = pow(sampleMap(illuminationSampler, t, gradientX, gradientY, false), vec4(illuminationGamma));
        Ic = adjustBrightness(s, illuminationBrightness);
    }

    vec3 Np = Nf;
    if (useNormalTexture != 0) {
        vec3 T = sampleMap(normalSampler, t, gradientX, gradientY, true).xyz;
        if (uvType == 2) {
            Np = normalize(mix(Nf, T, normalAmount));
        } else {
            vec3 tn = normalize(tangent.xyz);
            vec3 bn = normalize(cross(Nf, tn) * tangent.w);
            vec3 Tp = normalize(mix(vec3(0.0, 0.0, 1.0), T, normalAmount));
            Np = normalize(tn * Tp.x + bn * Tp.y + Nf * Tp.z);
        }
    }

    // The hemisphere's cut comes only now: derivatives, explicit and those of the
    // map lookups, are undefined once a neighbouring pixel of the quad has left.
    if (flattenBottom == 1 && vertexPosition.y > 0.00001)
        discard;

    vec4 Er = vec4(0.0);
    vec4 Ed = vec4(0.0);
    if (useEnvironmentTexture != 0) {
        float f = max(0.0, 1.0 - abs(dot(Np, E)));
        float rf = mix(1.0 - (1.0 - g) * 0.6, 1.0, reflectivityAmount);
        float reflectivity = mix(pow(f, 5.0) * rf, 1.0, reflectivityAmount * 0.99 + 0.01);
        mat3 rotation = mat3(environmentRotation);
        Er = environmentSample(rotation * normalize(reflect(-E, Np)), (1.0 - g) * 6.0) * reflectivity;
        Ed = environmentSample(rotation * Np, 6.0);
    }

    float A = 1.0;
    vec4 Ld = vec4(1.0);
    vec4 Ls = vec4(0.0);
    if (unlitMode != 1) {
        A = 0.0;
        Ld = vec4(0.0);
        float roughness = 1.0 - g;
        float clipScale = -(1.0 / (1.0 - clipLighting * 0.99));
        int count = min(numLights, maxLights);
        for (int i = 0; i < count; ++i) {
            vec3 L = lights[i].lightType == 0 ? normalize(-lights[i].direction)
                                             : normalize(lights[i].position - pixelPosition);
            float s = lights[i].lightType == 1 ? spotFactor(lights[i], L) : 1.0;
            vec3 H = normalize(L + E);
            float fl = dot(Nf, L);
            float clip = 1.0 - clamp(fl * clipScale, 0.0, 1.0);
            float nl = dot(Np, L);
            float cnl = max(0.0, nl);
            vec4 color = lights[i].color;

            A += s * mix(fl, nl, illuminationBumpInfluence * clip) * clamp(dot(color.rgb, third), 0.0, 1.0);
            Ls += s * cnl * clip * specularTerm(Np, roughness, cnl, H, E) * color;
            Ld += s * cnl * clip * color;
        }
        Ls *= specularAmount;
        Ld = Ld * diffuseAmount + ambientLights * ambientAmount;
    }

    vec3 Ni = normalize(mix(Nf, Np, illuminationBumpInfluence));
    vec4 I = Ic * illuminationColor * fresnelFactor(clamp(dot(Ni, E), 0.0, 1.0));
    float x = clamp(A + illuminationShadowLightExpand, 0.0, 1.0);
    float p = illuminationShadowLightContrast;
    vec4 Is = I * pow(1.0 - x, p) * max(0.0, 1.0 - max(0.0, illuminationShadowLight));
    vec4 Il = I * pow(x, p) * max(0.0, 1.0 - max(0.0, -illuminationShadowLight));

    vec4 color = modelColor * Dc * (Ed + Ld) + Ls + Is + Il + Er;
    color.a = Dc.a * modelColor.a;

    if (edgeFeather > 0.0 || edgeShrink > 0.0) {
        float ef = max(0.001, edgeFeather);
        float e = 1.0 - acos(clamp(dot(E, Nf), 0.0, 1.0)) / (uvPi * 0.5);
        float shrunk = clamp((e - edgeShrink) / (1.0 - edgeShrink * 0.999), 0.0, 1.0);
        color.a *= clamp(1.0 - (ef - shrunk) / ef, 0.0, 1.0);
    }

    outColor = vec4(color.rgb * color.a, color.a);
}
