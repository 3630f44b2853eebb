/*
 * Turns a ProgramKey into a linked OpenGL program that does the work of Direct3D's fixed-function
 * vertex and pixel stages. ProgramCache::Get packs the key into an integer and looks it up; on a
 * miss it builds a block of #defines from the key, puts it before the shared fog code and each
 * stage's source, then compiles, links and records the uniform locations. The key settles which
 * code exists in the shaders, while matrices, lights, colours and the alpha reference stay
 * uniforms that the caller uploads. Get needs a current GL context, and on a miss it leaves the
 * new program bound.
 */
#include "host/gpu/gl/GLPrograms.h"

#include <vector>

namespace gpu::gl {

namespace {

// Row-major matrices uploaded untransposed read as their transposes in GLSL,
// so "M * v" computes the row vector v times M.
// Shared by both stages: the fog factor of D3D's three fog formulas.
const char* const kCommonSource = R"(
uniform vec4 u_fogParams;    // start, end, density

float FogFactor(int mode, float d) {
    float f = 1.0;
    if (mode == 3) {
        float range = u_fogParams.y - u_fogParams.x;
        f = range != 0.0 ? (u_fogParams.y - d) / range : (d < u_fogParams.y ? 1.0 : 0.0);
    } else if (mode == 1) {
        f = exp(-d * u_fogParams.z);
    } else if (mode == 2) {
        float e = d * u_fogParams.z;
        f = exp(-e * e);
    }
    return clamp(f, 0.0, 1.0);
}
)";

// For pretransformed vertices the shader works back to clip space: ndc and z are multiplied by w
// so that the GPU's own divide restores them, while w still gives perspective-correct
// interpolation. In a viewport 640 wide at x 0, x = 319.5 becomes 320 / 640 * 2 - 1 = 0, the
// centre. A light farther than its range is skipped whole, its ambient part included. v_fog
// carries a finished factor for vertex fog but a raw depth for table fog, which the fragment stage
// turns into a factor per pixel.
const char* const kVertexSource = R"(
in vec4 a_position;
in vec3 a_normal;
in vec4 a_color;
in vec2 a_texcoord;

uniform mat4 u_wvp;
uniform mat4 u_world;
uniform mat4 u_worldView;
uniform vec2 u_pixelShift;   // half a pixel in clip units: 1 / width, 1 / height
uniform vec4 u_viewport;     // x, y, width, height in pixels
uniform int u_wFog;          // table fog reads eye depth (perspective) or device depth

uniform int u_lightType[8];  // 0 off, 1 point, 2 spot, 3 directional
uniform vec4 u_lightDiffuse[8];
uniform vec4 u_lightAmbient[8];
uniform vec4 u_lightPosition[8];
uniform vec4 u_lightDirection[8];
uniform vec4 u_lightAttenuation[8];  // a0, a1, a2, range
uniform vec4 u_matDiffuse;
uniform vec4 u_matAmbient;
uniform vec4 u_matEmissive;
uniform vec4 u_ambient;
uniform ivec3 u_materialSources;  // colour vertex, diffuse source, ambient source


COLOR_QUALIFIER out vec4 v_color;
out vec2 v_texcoord;
out float v_fog;

void main() {
#if PRETRANSFORMED
    float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
    vec2 ndc = vec2((a_position.x + 0.5 - u_viewport.x) / u_viewport.z * 2.0 - 1.0,
                    1.0 - (a_position.y + 0.5 - u_viewport.y) / u_viewport.w * 2.0);
    vec4 clip = vec4(ndc * w, a_position.z * w, w);
    float tableDepth = a_position.z;
    vec4 eye = vec4(0.0, 0.0, a_position.z, 1.0);
#else
    vec4 p = vec4(a_position.xyz, 1.0);
    vec4 clip = u_wvp * p;
    // Pixel centres lie on integer coordinates: move by half a pixel.
    clip.x += clip.w * u_pixelShift.x;
    clip.y -= clip.w * u_pixelShift.y;
    float tableDepth = u_wFog != 0 ? clip.w : clip.z;
#if VERTEX_FOG
    vec4 eye = u_worldView * p;
#endif
#endif

#if LIGHTING && !PRETRANSFORMED
    vec4 diffuseMaterial = u_matDiffuse;
    vec4 ambientMaterial = u_matAmbient;
#if HAS_COLOR
    if (u_materialSources.x != 0) {
        if (u_materialSources.y == 1) diffuseMaterial = a_color;
        if (u_materialSources.z == 1) ambientMaterial = a_color;
    }
#endif
    vec3 position = (u_world * p).xyz;
    vec3 normal = (u_world * vec4(a_normal, 0.0)).xyz;
    float normalLength = length(normal);
    if (normalLength > 0.0) normal /= normalLength;
    vec3 lit = u_matEmissive.rgb + u_ambient.rgb * ambientMaterial.rgb;
    for (int i = 0; i < 8; ++i) {
        if (u_lightType[i] == 0) continue;
        vec3 toLight;
        float attenuation = 1.0;
        if (u_lightType[i] == 3) {
            toLight = -normalize(u_lightDirection[i].xyz);
        } else {
            vec3 v = u_lightPosition[i].xyz - position;
            float d = length(v);
            if (d > u_lightAttenuation[i].w) continue;
            toLight = d > 0.0 ? v / d : vec3(0.0);
            float a = u_lightAttenuation[i].x + u_lightAttenuation[i].y * d +
                      u_lightAttenuation[i].z * d * d;
            attenuation = a > 0.0 ? 1.0 / a : 1.0;
        }
        lit += attenuation * (u_lightAmbient[i].rgb * ambientMaterial.rgb +
                              u_lightDiffuse[i].rgb * diffuseMaterial.rgb *
                                  max(dot(normal, toLight), 0.0));
    }
    v_color = vec4(clamp(lit, 0.0, 1.0), diffuseMaterial.a);
#else
    v_color = a_color;
#endif
    v_texcoord = a_texcoord;

#if VERTEX_FOG
    v_fog = FogFactor(VERTEX_FOG, RANGE_FOG != 0 ? length(eye.xyz) : abs(eye.z));
#elif TABLE_FOG
    v_fog = tableDepth;
#else
    v_fog = 1.0;
#endif
    // Render targets are top-down: flip y, and map depth 0..1 to GL's -1..1.
    gl_Position = vec4(clip.x, -clip.y, clip.z * 2.0 - clip.w, clip.w);
}
)";

// Alpha is rounded to a whole number from 0 to 255 before the test, so u_alphaRef must be on that
// scale too: alpha 0.5 becomes floor(128.0) = 128 and passes func 7 against 128. The comparison
// function is a uniform, so changing it needs no new program; switching the test on or off does.
// Fog is mixed in after the test and touches rgb alone, leaving alpha as the stage computed it.
const char* const kFragmentSource = R"(
COLOR_QUALIFIER in vec4 v_color;
in vec2 v_texcoord;
in float v_fog;
out vec4 o_color;

uniform sampler2D u_texture;
uniform vec4 u_textureFactor;
uniform float u_alphaRef;
uniform int u_alphaFunc;
uniform vec4 u_fogColor;

vec4 Argument(int which, vec4 texel) {
    if (which == 2) return texel;
    if (which == 3) return u_textureFactor;
    return v_color;  // diffuse and current are the same at the first stage
}

vec4 Operate(int op, vec4 a, vec4 b) {
    if (op == 2) return a;
    if (op == 3) return b;
    if (op == 4) return a * b;
    if (op == 5) return min(a * b * 2.0, 1.0);
    if (op == 6) return min(a * b * 4.0, 1.0);
    if (op == 7) return min(a + b, 1.0);
    return v_color;  // disabled
}

bool Passes(int func, float value, float reference) {
    if (func == 1) return false;
    if (func == 2) return value < reference;
    if (func == 3) return value == reference;
    if (func == 4) return value <= reference;
    if (func == 5) return value > reference;
    if (func == 6) return value != reference;
    if (func == 7) return value >= reference;
    return true;
}

void main() {
    // The stage operations are constants of the program, so only the
    // chosen arithmetic remains after compiling.
#if TEXTURED
    vec4 texel = texture(u_texture, v_texcoord);
#else
    vec4 texel = vec4(1.0);
#endif
    vec3 rgb = Operate(COLOR_OP, Argument(COLOR_ARG1, texel), Argument(COLOR_ARG2, texel)).rgb;
    float alpha = Operate(ALPHA_OP, Argument(ALPHA_ARG1, texel), Argument(ALPHA_ARG2, texel)).a;
#if ALPHA_TEST
    if (!Passes(u_alphaFunc, floor(alpha * 255.0 + 0.5), u_alphaRef)) discard;
#endif
#if TABLE_FOG
    rgb = mix(u_fogColor.rgb, rgb, FogFactor(TABLE_FOG, v_fog));
#elif VERTEX_FOG
    rgb = mix(u_fogColor.rgb, rgb, clamp(v_fog, 0.0, 1.0));
#endif
    o_color = vec4(rgb, alpha);
}
)";

// Both stages get this same text, which keeps the COLOR_QUALIFIER of v_color equal on the two
// sides of the interface. The #version line has to stay first, as GLSL allows nothing but blanks
// and comments before it.
std::string Prelude(const ProgramKey& key) {
    std::string text = "#version 330 core\n";
    // Bools arrive here as 0 or 1, so the shaders can test them with #if; an operation of 4 gives
    // the line "#define COLOR_OP 4".
    auto define = [&](const char* name, int value) {
        text += "#define ";
        text += name;
        text.append(" ").append(std::to_string(value)).append("\n");
    };
    define("PRETRANSFORMED", key.pretransformed);
    define("HAS_COLOR", key.hasColor);
    define("LIGHTING", key.lighting);
    define("VERTEX_FOG", key.vertexFog);
    define("TABLE_FOG", key.tableFog);
    define("RANGE_FOG", key.rangeFog);
    define("ALPHA_TEST", key.alphaTest);
    define("COLOR_OP", key.colorOp);
    define("COLOR_ARG1", key.colorArg1);
    define("COLOR_ARG2", key.colorArg2);
    define("ALPHA_OP", key.alphaOp);
    define("ALPHA_ARG1", key.alphaArg1);
    define("ALPHA_ARG2", key.alphaArg2);
    define("TEXTURED", key.textured);
    text += key.flat ? "#define COLOR_QUALIFIER flat\n" : "#define COLOR_QUALIFIER\n";
    return text;
}

}  // namespace

// Packs the key into 25 bits, with no two fields overlapping, so that equal numbers mean equal
// programs. The masks set the limits: an operation must fit in 3 bits, an argument or fog mode in
// 2, or two different keys would share one cache entry. The default key gives 0x64D000. A new
// field that changes the shader text needs bits of its own here as well as a define in Prelude.
uint32_t ProgramKey::Bits() const {
    return uint32_t(pretransformed) | uint32_t(hasColor) << 1 | uint32_t(lighting) << 2 |
           uint32_t(vertexFog & 3) << 3 | uint32_t(tableFog & 3) << 5 | uint32_t(rangeFog) << 7 |
           uint32_t(flat) << 8 | uint32_t(alphaTest) << 9 | uint32_t(colorOp & 7) << 10 |
           uint32_t(colorArg1 & 3) << 13 | uint32_t(colorArg2 & 3) << 15 |
           uint32_t(alphaOp & 7) << 17 | uint32_t(alphaArg1 & 3) << 20 |
           uint32_t(alphaArg2 & 3) << 22 | uint32_t(textured) << 24;
}

// Deleting programs calls into GL, so the context and the function table behind gl_ must still be
// alive when the cache goes.
ProgramCache::~ProgramCache() {
    for (auto& entry : programs_) gl_.glDeleteProgram(entry.second.name);
}

namespace {

// Returns 0 on failure with the driver's log in error, and leaves no shader object behind; on
// success the caller owns the shader.
GLuint Compile(const Functions& gl, GLenum kind, const std::string& prelude, const char* body,
               std::string* error) {
    GLuint shader = gl.glCreateShader(kind);
    // The order matters: the prelude opens with #version and defines the macros that the body
    // tests. Passing no lengths makes GL read each part up to its terminating zero.
    const char* parts[3] = {prelude.c_str(), kCommonSource, body};
    gl.glShaderSource(shader, 3, parts, nullptr);
    gl.glCompileShader(shader);
    GLint ok = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        *error = log;
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// The returned pointer stays good as the cache grows, because an unordered_map does not move its
// elements when it rehashes. A failure is not remembered, so asking again for a failing key
// compiles it again; a later success does not clear the error text.
Program* ProgramCache::Get(const ProgramKey& key) {
    uint32_t bits = key.Bits();
    auto found = programs_.find(bits);
    if (found != programs_.end()) return &found->second;

    std::string prelude = Prelude(key);
    GLuint vs = Compile(gl_, GL_VERTEX_SHADER, prelude, kVertexSource, &error_);
    if (!vs) return nullptr;
    GLuint fs = Compile(gl_, GL_FRAGMENT_SHADER, prelude, kFragmentSource, &error_);
    if (!fs) {
        // The vertex shader is not attached to a program yet, so it has to be freed by hand.
        gl_.glDeleteShader(vs);
        return nullptr;
    }
    GLuint name = gl_.glCreateProgram();
    gl_.glAttachShader(name, vs);
    gl_.glAttachShader(name, fs);
    // Attribute and output locations take effect at link time, so these calls must come before
    // glLinkProgram. Fixed slots let one vertex setup serve every program.
    gl_.glBindAttribLocation(name, kAttrPosition, "a_position");
    gl_.glBindAttribLocation(name, kAttrNormal, "a_normal");
    gl_.glBindAttribLocation(name, kAttrColor, "a_color");
    gl_.glBindAttribLocation(name, kAttrTexCoord, "a_texcoord");
    gl_.glBindFragDataLocation(name, 0, "o_color");
    gl_.glLinkProgram(name);
    // An attached shader is only marked for deletion here and goes away with the program, so from
    // now on deleting the program is enough.
    gl_.glDeleteShader(vs);
    gl_.glDeleteShader(fs);
    GLint linked = 0;
    gl_.glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {};
        gl_.glGetProgramInfoLog(name, sizeof log - 1, nullptr, log);
        error_ = log;
        gl_.glDeleteProgram(name);
        return nullptr;
    }

    Program program;
    program.name = name;
    // A uniform that this variant does not use yields -1, which glUniform calls ignore silently,
    // so callers need not ask which features a program has. For an array the plain name gives the
    // location of element 0.
    auto at = [&](const char* uniform) { return gl_.glGetUniformLocation(name, uniform); };
    program.wvp = at("u_wvp");
    program.world = at("u_world");
    program.worldView = at("u_worldView");
    program.pixelShift = at("u_pixelShift");
    program.viewport = at("u_viewport");
    program.wFog = at("u_wFog");
    program.lightType = at("u_lightType");
    program.lightDiffuse = at("u_lightDiffuse");
    program.lightAmbient = at("u_lightAmbient");
    program.lightPosition = at("u_lightPosition");
    program.lightDirection = at("u_lightDirection");
    program.lightAttenuation = at("u_lightAttenuation");
    program.matDiffuse = at("u_matDiffuse");
    program.matAmbient = at("u_matAmbient");
    program.matEmissive = at("u_matEmissive");
    program.ambient = at("u_ambient");
    program.materialSources = at("u_materialSources");
    program.fogColor = at("u_fogColor");
    program.fogParams = at("u_fogParams");
    program.alphaRef = at("u_alphaRef");
    program.alphaFunc = at("u_alphaFunc");
    program.textureFactor = at("u_textureFactor");
    program.texture = at("u_texture");
    // glUniform1i writes to the bound program, hence the bind first. The sampler stays on texture
    // unit 0 from here on. A cache hit returns earlier and leaves the binding alone.
    gl_.glUseProgram(name);
    gl_.glUniform1i(program.texture, 0);
    return &programs_.emplace(bits, program).first->second;
}

}  // namespace gpu::gl
