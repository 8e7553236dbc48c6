/*
 * Draws a frame's scene with OpenGL 3.3 core, using two programs built in init: a lit, textured
 * mesh program and a line program with a colour per vertex. Matrices follow Direct3D's
 * conventions: left-handed, row vectors and clockwise front faces. drawScene maps their 0..1 depth
 * onto GL's range. Textures and meshes are uploaded on their first draw into GpuTexture and
 * GpuMesh objects kept in the resource's gpu slot. These objects register in the shared Objects,
 * and their destructors queue their GL names there instead of deleting them. collect deletes the
 * queued names at the start of each drawScene and in shutdown. shutdown also takes the names of
 * every registered object, so later destructors queue nothing.
 */
#include "platform/desktop/renderer.h"

// Makes the header declare the GL functions as prototypes, so they are called directly.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace s3d::desktop {

namespace {

// The matrices are built for row vectors and uploaded untransposed, so GL reads each one as its
// transpose; a column vector multiplied by uWorld and then uViewProjection therefore gives the
// same result as the row-vector product.
constexpr const char* kMeshVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexcoord;
uniform mat4 uWorld;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vTexcoord;
void main() {
  gl_Position = uViewProjection * (uWorld * vec4(aPosition, 1.0));
  vNormal = mat3(uWorld) * aNormal;
  vTexcoord = aTexcoord;
}
)";

// The Lambert term is clamped at zero, so faces turned away from the light get only ambient. Alpha
// is always 1, so meshes come out opaque whatever uDiffuse.a and the texel's alpha are.
constexpr const char* kMeshFragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec2 vTexcoord;
uniform sampler2D uTexture;
uniform vec4 uDiffuse;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 outColor;
void main() {
  vec3 n = normalize(vNormal);
  float lambert = max(dot(n, uLightDirection), 0.0);
  vec4 texel = texture(uTexture, vTexcoord);
  vec3 light = uAmbient + uLightColor * lambert;
  outColor = vec4(texel.rgb * uDiffuse.rgb * light, 1.0);
}
)";

// Line positions are already in world space, so only the view-projection is applied.
constexpr const char* kLineVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  vColor = aColor;
}
)";

// The vertex colour's alpha is kept for the blending in drawLines.
constexpr const char* kLineFragmentShader = R"(#version 330 core
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

// Matches the attribute layout set up in init: 12 bytes of position, then four colour bytes, 16
// bytes per vertex.
struct LineVertex {
  float x, y, z;
  uint8 r, g, b, a;
};

// On failure it prints the compile log, cut to fit 1024 bytes, and returns 0.
GLuint compileShader(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "vantrel: shader does not compile: %s\n", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Returns 0 when either shader or the link fails. The shaders are deleted right after linking,
// since the program keeps what it needs.
GLuint linkProgram(const char* vertexSource, const char* fragmentSource) {
  const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource);
  const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    std::fprintf(stderr, "vantrel: shader program does not link: %s\n", log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// A zero vector stays zero instead of being divided by zero, and callers test for that result.
Vec3 normalized(const Vec3& v) {
  const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len == 0.0) return {0, 0, 0};
  return {v.x / len, v.y / len, v.z / len};
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float f(double v) { return static_cast<float>(v); }

}  // namespace

// Matches the GL_RENDERER string against software rasterizer names by substring; null gives false.
bool IsSoftwareRenderer(const char* renderer) {
  if (!renderer) return false;
  const std::string_view name(renderer);
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (name.find(software) != std::string_view::npos) return true;
  return false;
}

// Builds a left-handed view matrix for row vectors. The camera axes form the columns of the upper
// 3x3, and the bottom row holds minus each axis dotted with the eye, so the eye maps to the
// origin. Example: eye (0,0,-5), target at the origin and up +y give x (1,0,0), y (0,1,0), z
// (0,0,1) and a bottom row of (0,0,5).
Mat4x4 LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
  Vec3 zaxis = normalized(at - eye);
  // the eye on its target (zoomed to 0) has no direction: keep looking along +z
  if (zaxis == Vec3{0, 0, 0}) zaxis = {0, 0, 1};
  Vec3 xaxis = normalized(cross(up, zaxis));
  // An up vector parallel to the view direction gives a zero cross product, so the world z axis is
  // crossed instead.
  if (xaxis == Vec3{0, 0, 0}) xaxis = normalized(cross(Vec3{0, 0, 1}, zaxis));
  // z and x are unit length and perpendicular, so y needs no normalizing.
  const Vec3 yaxis = cross(zaxis, xaxis);
  Mat4x4 m;
  const Vec3 axes[3] = {xaxis, yaxis, zaxis};
  for (int c = 0; c < 3; ++c) {
    m.m[0][c] = f(axes[c].x);
    m.m[1][c] = f(axes[c].y);
    m.m[2][c] = f(axes[c].z);
    m.m[3][c] = f(-dot(axes[c], eye));
  }
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
  m.m[3][3] = 1.0f;
  return m;
}

// Has no far plane. For a row vector, z' = z - near and w' = z, so after the divide the depth is 1
// - near/z: 0 at the near plane, approaching 1 far away. Example: near 0.1 and z = 1 give 0.9. An
// aspect of zero or less is treated as 1.
Mat4x4 PerspectiveFovLH(double fovYRadians, double aspect, double nearClip) {
  const double h = 1.0 / std::tan(fovYRadians * 0.5);
  const double w = h / (aspect > 0.0 ? aspect : 1.0);
  Mat4x4 m;
  m.m[0][0] = f(w);
  m.m[1][1] = f(h);
  m.m[2][2] = 1.0f;
  m.m[2][3] = 1.0f;
  m.m[3][2] = f(-nearClip);
  m.m[3][3] = 0.0f;
  return m;
}

struct GpuTexture;
struct GpuMesh;

// Shared by the renderer, and reached by every GpuTexture and GpuMesh through a weak pointer. The
// sets let shutdown reach every live GL object, and the dead lists hold names waiting for collect
// to delete them.
struct Renderer::Objects {
  // false once the renderer has shut down: late releases then have nothing to delete
  bool contextAlive = true;
  std::vector<GLuint> deadTextures, deadBuffers, deadVertexArrays;
  std::unordered_set<GpuTexture*> textures;
  std::unordered_set<GpuMesh*> meshes;

  GLuint meshProgram = 0, lineProgram = 0;
  GLint uWorld = -1, uMeshViewProjection = -1, uTexture = -1, uDiffuse = -1, uLightDirection = -1,
        uLightColor = -1, uAmbient = -1, uLineViewProjection = -1;
  GLuint lineVertexArray = 0, lineBuffer = 0, whiteTexture = 0;
  // a software renderer takes longer over a large texture's mipmaps than the decoder over its file
  bool mipmaps = true;
  std::vector<LineVertex> lineVertices;

  // Runs at the start of drawScene and in shutdown, deleting every queued name in one call per
  // kind.
  void collect() {
    if (!deadTextures.empty()) glDeleteTextures(static_cast<GLsizei>(deadTextures.size()), deadTextures.data());
    if (!deadBuffers.empty()) glDeleteBuffers(static_cast<GLsizei>(deadBuffers.size()), deadBuffers.data());
    if (!deadVertexArrays.empty())
      glDeleteVertexArrays(static_cast<GLsizei>(deadVertexArrays.size()), deadVertexArrays.data());
    deadTextures.clear();
    deadBuffers.clear();
    deadVertexArrays.clear();
  }
};

// Lives in the resource's gpu slot; its release queues the GL names to the renderer.
struct GpuTexture {
  // Weak, so a texture that outlives the renderer finds no Objects and queues nothing.
  std::weak_ptr<Renderer::Objects> owner;
  GLuint name = 0;

  GpuTexture(std::weak_ptr<Renderer::Objects> o, GLuint n) : owner(std::move(o)), name(n) {
    if (auto objects = owner.lock()) objects->textures.insert(this);
  }
  ~GpuTexture() {
    if (auto objects = owner.lock()) {
      objects->textures.erase(this);
      // After shutdown, contextAlive is false and the name has already been zeroed, so nothing is
      // queued twice.
      if (objects->contextAlive && name) objects->deadTextures.push_back(name);
    }
  }
  GpuTexture(const GpuTexture&) = delete;
  GpuTexture& operator=(const GpuTexture&) = delete;
};

struct GpuMesh {
  std::weak_ptr<Renderer::Objects> owner;
  GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
  uint32 indexCount = 0;

  explicit GpuMesh(std::weak_ptr<Renderer::Objects> o) : owner(std::move(o)) {
    if (auto objects = owner.lock()) objects->meshes.insert(this);
  }
  ~GpuMesh() {
    if (auto objects = owner.lock()) {
      objects->meshes.erase(this);
      if (objects->contextAlive) release(*objects);
    }
  }
  // Zeroing the names makes a repeated release queue nothing.
  void release(Renderer::Objects& objects) {
    if (vertexArray) objects.deadVertexArrays.push_back(vertexArray);
    if (vertexBuffer) objects.deadBuffers.push_back(vertexBuffer);
    if (indexBuffer) objects.deadBuffers.push_back(indexBuffer);
    vertexArray = vertexBuffer = indexBuffer = 0;
  }
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;
};

// objects_ is held shared so that GPU objects can keep weak references to it.
Renderer::Renderer() : objects_(std::make_shared<Objects>()) {}

// shutdown returns at once when it has already run, so calling it explicitly beforehand is
// allowed.
Renderer::~Renderer() { shutdown(); }

bool Renderer::init() {
  Objects& o = *objects_;
  // Set before anything can fail, so after a failed init shutdown still runs and deletes whatever
  // was made.
  o.contextAlive = true;
  o.meshProgram = linkProgram(kMeshVertexShader, kMeshFragmentShader);
  o.lineProgram = linkProgram(kLineVertexShader, kLineFragmentShader);
  if (!o.meshProgram || !o.lineProgram) return false;
  o.uWorld = glGetUniformLocation(o.meshProgram, "uWorld");
  o.uMeshViewProjection = glGetUniformLocation(o.meshProgram, "uViewProjection");
  o.uTexture = glGetUniformLocation(o.meshProgram, "uTexture");
  o.uDiffuse = glGetUniformLocation(o.meshProgram, "uDiffuse");
  o.uLightDirection = glGetUniformLocation(o.meshProgram, "uLightDirection");
  o.uLightColor = glGetUniformLocation(o.meshProgram, "uLightColor");
  o.uAmbient = glGetUniformLocation(o.meshProgram, "uAmbient");
  // A location of -1, for a uniform the compiler dropped, makes GL ignore the matching glUniform
  // calls.
  o.uLineViewProjection = glGetUniformLocation(o.lineProgram, "uViewProjection");

  // Only the attribute layout is fixed here; drawLines replaces the buffer's data on each run.
  glGenVertexArrays(1, &o.lineVertexArray);
  glGenBuffers(1, &o.lineBuffer);
  glBindVertexArray(o.lineVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, o.lineBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
  glEnableVertexAttribArray(1);
  // The colour bytes are normalized, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(LineVertex),
                        reinterpret_cast<const void*>(offsetof(LineVertex, r)));
  glBindVertexArray(0);

  GLint largestTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
  // Passes GL_MAX_TEXTURE_SIZE on to s3d::LimitTextureSide.
  s3d::LimitTextureSide(largestTexture);
  // Mipmaps are turned off when the GL_RENDERER string names a software rasterizer.
  o.mipmaps = !IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  // meshes without a texture sample plain white
  const uint8 white[4] = {255, 255, 255, 255};
  glGenTextures(1, &o.whiteTexture);
  glBindTexture(GL_TEXTURE_2D, o.whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

// Moves the names of every registered texture and mesh into the dead lists and deletes them along
// with the renderer's own objects. The zeroed names and contextAlive == false make any later
// destructor queue nothing.
void Renderer::shutdown() {
  Objects& o = *objects_;
  if (!o.contextAlive) return;
  for (GpuTexture* t : o.textures) {
    if (t->name) o.deadTextures.push_back(t->name);
    // A zeroed name makes textureFor treat the texture as not uploaded.
    t->name = 0;
  }
  for (GpuMesh* m : o.meshes) m->release(o);
  o.textures.clear();
  o.meshes.clear();
  if (o.lineBuffer) o.deadBuffers.push_back(o.lineBuffer);
  if (o.lineVertexArray) o.deadVertexArrays.push_back(o.lineVertexArray);
  if (o.whiteTexture) o.deadTextures.push_back(o.whiteTexture);
  o.collect();
  if (o.meshProgram) glDeleteProgram(o.meshProgram);
  if (o.lineProgram) glDeleteProgram(o.lineProgram);
  o.meshProgram = o.lineProgram = o.lineBuffer = o.lineVertexArray = o.whiteTexture = 0;
  o.contextAlive = false;
}

// Counts the GPU objects still registered; after shutdown both sets are empty and this gives 0.
size_t Renderer::liveObjects() const { return objects_->textures.size() + objects_->meshes.size(); }

// depthBias goes only into the units argument of glPolygonOffset, with the slope factor left at 0;
// a bias of zero turns polygon offset off.
void Renderer::applyRasterizer(const RasterizerState& state) {
  glPolygonMode(GL_FRONT_AND_BACK, state.fill == FillMode::Wireframe ? GL_LINE : GL_FILL);
  if (state.cull == CullMode::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(state.cull == CullMode::Back ? GL_BACK : GL_FRONT);
  }
  if (state.antialiasedLine) {
    glEnable(GL_LINE_SMOOTH);
  } else {
    glDisable(GL_LINE_SMOOTH);
  }
  if (state.depthBias != 0) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glPolygonOffset(0.0f, static_cast<float>(state.depthBias));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
  }
}

void Renderer::drawScene(const FrameDraw& frame, int32 drawableWidth, int32 drawableHeight) {
  Objects& o = *objects_;
  // Names released since the last frame are deleted before anything is drawn.
  o.collect();
  // A zero or negative size is clamped to 1, so the aspect ratio never divides by zero.
  const int32 w = drawableWidth > 0 ? drawableWidth : 1;
  const int32 h = drawableHeight > 0 ? drawableHeight : 1;
  glViewport(0, 0, w, h);
  const Color bg = frame.scene.background;
  glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const Camera& camera = frame.scene.camera;
  // depth as Direct3D has it (0..1) taken to GL's -1..1: z' = 2z - w
  Mat4x4 toGlDepth;
  // Example: D3D depth 0 at w gives 2*0 - w = -w, which is -1 after the divide; depth w gives w,
  // which is 1.
  toGlDepth.m[2][2] = 2.0f;
  toGlDepth.m[3][2] = -1.0f;
  // In row-vector order a point passes through the view, then the projection, then the depth fix.
  const Mat4x4 viewProjection =
      LookAtLH(camera.pos, camera.lookat, camera.up) *
      PerspectiveFovLH(Radians(camera.fovDegrees), static_cast<double>(w) / h, camera.nearClip) * toGlDepth;

  glEnable(GL_DEPTH_TEST);
  // With depth cleared to 1.0, GL_LESS keeps the nearest fragment and rejects an equal depth drawn
  // later.
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  // Direct3D's default front face is clockwise on screen
  glFrontFace(GL_CW);
  drawMeshes(frame, viewProjection);
  drawLines(frame, viewProjection);

  // Puts back the GL defaults for fill mode, face culling, depth test, line smoothing, polygon
  // offset and front face, so drawing done after the scene does not inherit the scene's state.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LINE_SMOOTH);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_POLYGON_OFFSET_LINE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  glUseProgram(0);
}

uint32 Renderer::textureFor(const DynamicTexture& texture) {
  Objects& o = *objects_;
  // An empty texture, or one whose pixels are gone without an upload, samples the white texture.
  if (texture.isEmpty()) return o.whiteTexture;
  const TextureResource& res = *texture.resource();
  // Uploaded only once; later calls return the stored name.
  if (auto* gpu = static_cast<GpuTexture*>(res.gpu.get()); gpu && gpu->name) return gpu->name;
  if (res.image.isEmpty()) return o.whiteTexture;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, res.image.width(), res.image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               res.image.pixels().data());
  // Without mipmaps the min filter must not name mipmap levels, or GL would treat the texture as
  // incomplete.
  if (o.mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // texture coordinates of modellers' files run past 0..1
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // Storing the GpuTexture in res.gpu ties the GL name's lifetime to the resource.
  res.gpu = std::make_shared<GpuTexture>(objects_, name);
  // the driver holds its own copy now
  res.image = Image();
  return name;
}

namespace {

// Reuses a GpuMesh that still holds a vertex array. Otherwise, for example after shutdown zeroed
// it, a fresh upload replaces whatever res.gpu held.
GpuMesh* uploadMesh(const MeshResource& res, const std::shared_ptr<Renderer::Objects>& objects) {
  if (auto* gpu = static_cast<GpuMesh*>(res.gpu.get()); gpu && gpu->vertexArray) return gpu;
  auto gpu = std::make_shared<GpuMesh>(objects);
  const MeshData& data = res.data;
  glGenVertexArrays(1, &gpu->vertexArray);
  glGenBuffers(1, &gpu->vertexBuffer);
  glGenBuffers(1, &gpu->indexBuffer);
  glBindVertexArray(gpu->vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, gpu->vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, texcoord)));
  // The element buffer binding is part of the vertex array's state, so binding the array alone is
  // enough for drawing.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32)),
               data.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  gpu->indexCount = static_cast<uint32>(data.indices.size());
  GpuMesh* raw = gpu.get();
  res.gpu = std::move(gpu);
  return raw;
}

}  // namespace

void Renderer::drawMeshes(const FrameDraw& frame, const Mat4x4& viewProjection) {
  Objects& o = *objects_;
  if (frame.meshes.empty()) return;
  glUseProgram(o.meshProgram);
  glUniformMatrix4fv(o.uMeshViewProjection, 1, GL_FALSE, &viewProjection.m[0][0]);
  // The sampler reads texture unit 0, which is made active below.
  glUniform1i(o.uTexture, 0);
  // Only lights[0] is used. A light of any other type than Directional sends black as its colour,
  // leaving only the ambient term.
  const Light& light = frame.scene.lights[0];
  const bool lit = light.type == LightType::Directional;
  const Vec3 dir = normalized(light.direction);
  glUniform3f(o.uLightDirection, f(dir.x), f(dir.y), f(dir.z));
  glUniform3f(o.uLightColor, lit ? f(light.diffuse.r) : 0.0f, lit ? f(light.diffuse.g) : 0.0f,
              lit ? f(light.diffuse.b) : 0.0f);
  const ColorF& ambient = frame.scene.ambient;
  glUniform3f(o.uAmbient, f(ambient.r), f(ambient.g), f(ambient.b));
  glActiveTexture(GL_TEXTURE0);

  for (const MeshDraw& draw : frame.meshes) {
    if (draw.mesh.isEmpty() || draw.indexCount == 0) continue;
    GpuMesh* gpu = uploadMesh(*draw.mesh.resource(), objects_);
    // a range past the end would read outside the index buffer
    if (draw.firstIndex >= gpu->indexCount) continue;
    // The count is clamped to the indices after firstIndex. Example: 300 indices, firstIndex 240
    // and indexCount 100 draw 60.
    const uint32 count = std::min(draw.indexCount, gpu->indexCount - draw.firstIndex);
    applyRasterizer(draw.rasterizer);
    glBindTexture(GL_TEXTURE_2D, textureFor(draw.texture));
    glUniformMatrix4fv(o.uWorld, 1, GL_FALSE, &draw.world.m[0][0]);
    glUniform4f(o.uDiffuse, f(draw.color.r), f(draw.color.g), f(draw.color.b), f(draw.color.a));
    glBindVertexArray(gpu->vertexArray);
    // The last argument is a byte offset into the bound element buffer, at 4 bytes per index.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<uintptr_t>(draw.firstIndex) * sizeof(uint32)));
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void Renderer::drawLines(const FrameDraw& frame, const Mat4x4& viewProjection) {
  Objects& o = *objects_;
  if (frame.lines.empty()) return;
  glUseProgram(o.lineProgram);
  glUniformMatrix4fv(o.uLineViewProjection, 1, GL_FALSE, &viewProjection.m[0][0]);
  // Blending uses the line colours' alpha; meshes are drawn before lines, so lines blend over
  // them.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(o.lineVertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, o.lineBuffer);
  // one draw call per run of lines sharing a rasterizer state
  size_t i = 0;
  while (i < frame.lines.size()) {
    const RasterizerState state = frame.lines[i].rasterizer;
    o.lineVertices.clear();
    // A run ends at the first line whose state differs, so lines whose states alternate get one
    // draw call each.
    for (; i < frame.lines.size() && frame.lines[i].rasterizer == state; ++i) {
      const LineDraw& line = frame.lines[i];
      const Color c = line.color;
      o.lineVertices.push_back({f(line.begin.x), f(line.begin.y), f(line.begin.z), c.r, c.g, c.b, c.a});
      o.lineVertices.push_back({f(line.end.x), f(line.end.y), f(line.end.z), c.r, c.g, c.b, c.a});
    }
    applyRasterizer(state);
    // Each run reallocates the buffer with that run's vertices.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(o.lineVertices.size() * sizeof(LineVertex)),
                 o.lineVertices.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(o.lineVertices.size()));
  }
  glDisable(GL_BLEND);
}

}  // namespace s3d::desktop
