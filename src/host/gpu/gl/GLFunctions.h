// OpenGL 3.3 core entry points, looked up through SDL once a context is
// current. Only the GL device includes this header.
#pragma once

#include <GL/glcorearb.h>

// The one list of GL calls the device can make, expanded twice with a different X: once to declare
// the members of Functions, once in Load to look them up. Adding a line here does both, so the two
// cannot drift apart. X(PFNGLCLEARPROC, glClear) becomes the member "PFNGLCLEARPROC glClear =
// nullptr;" and later a lookup of the string "glClear" cast to that same type. The cast accepts
// any pairing, so a type that does not belong to its name still compiles and then calls the driver
// with the wrong arguments. Each line but the last needs its trailing backslash.
#define KORVANE_GL_FUNCTIONS(X)                                                                 \
    X(PFNGLGETSTRINGPROC, glGetString)                                                         \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                                       \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                     \
    X(PFNGLGETERRORPROC, glGetError)                                                           \
    X(PFNGLENABLEPROC, glEnable)                                                               \
    X(PFNGLDISABLEPROC, glDisable)                                                             \
    X(PFNGLVIEWPORTPROC, glViewport)                                                           \
    X(PFNGLDEPTHRANGEPROC, glDepthRange)                                                       \
    X(PFNGLSCISSORPROC, glScissor)                                                             \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                       \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                       \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                                   \
    X(PFNGLCLEARPROC, glClear)                                                                 \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                         \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                         \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                         \
    X(PFNGLSTENCILFUNCPROC, glStencilFunc)                                                     \
    X(PFNGLSTENCILOPPROC, glStencilOp)                                                         \
    X(PFNGLSTENCILMASKPROC, glStencilMask)                                                     \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                         \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)                                 \
    X(PFNGLBLENDCOLORPROC, glBlendColor)                                                       \
    X(PFNGLCULLFACEPROC, glCullFace)                                                           \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                         \
    X(PFNGLPOLYGONMODEPROC, glPolygonMode)                                                     \
    X(PFNGLPROVOKINGVERTEXPROC, glProvokingVertex)                                             \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                     \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                       \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                                       \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                                     \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                     \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                               \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                     \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                       \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                                 \
    X(PFNGLGETTEXIMAGEPROC, glGetTexImage)                                                     \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                                   \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                 \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, glCompressedTexSubImage2D)                             \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                 \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                                     \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                                               \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                                     \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                                         \
    X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf)                                         \
    X(PFNGLSAMPLERPARAMETERFVPROC, glSamplerParameterfv)                                       \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                       \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                 \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                       \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                       \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                 \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                                               \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                                     \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                       \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                             \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                           \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                                               \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                       \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex)                               \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                   \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                   \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                 \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                           \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                   \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                 \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                   \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                       \
    X(PFNGLBINDFRAGDATALOCATIONPROC, glBindFragDataLocation)                                   \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                     \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                         \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                 \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                       \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                         \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv)                                                       \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                         \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                         \
    X(PFNGLUNIFORM3IPROC, glUniform3i)                                                         \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                         \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                       \
    X(PFNGLUNIFORM4IVPROC, glUniform4iv)                                                       \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                           \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                             \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                       \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                             \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                   \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                             \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                               \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                             \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                           \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                     \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                           \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                     \
    X(PFNGLFINISHPROC, glFinish)                                                               \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)

namespace gpu::gl {

// A table of driver pointers held as members, so GL calls go through an object, as in
// gl.glClear(mask), and not through linked symbols. GLDevice keeps a table of its own in gl_,
// which matters because on Windows the pointers can differ from one context to another. Load
// therefore needs the context these calls will run on to be current. GLDevice::GL() hands the
// table out const: callers can still call through the pointers but cannot change them. Since one
// missing entry makes Load return false, listing a function beyond 3.3 core would make it fail on
// drivers that lack that function.
struct Functions {
// Turns one list entry into a pointer member named exactly as the GL function, which is also the
// spelling Load turns into the string it looks up; a member cannot be renamed without breaking its
// lookup. The null start means a table that was never loaded holds null and not garbage, so a call
// made through it too early goes through a null pointer. The type from glcorearb.h carries the
// calling convention as well as the arguments, which matters on 32-bit Windows. The macro is
// dropped again right after its use, so it does not leak into the sources that include this
// header.
#define KORVANE_GL_MEMBER(type, name) type name = nullptr;
    // No semicolon follows because each expansion ends with its own. The members come out in list
    // order, but nothing in Load depends on that order, so entries can be grouped freely. Adding
    // or removing an entry changes the size of Functions, and with it the layout of GLDevice,
    // which holds one by value; every source that includes this header has to be rebuilt together.
    // A name listed twice would declare the same member twice and fail to compile, so duplicates
    // cannot slip in.
    KORVANE_GL_FUNCTIONS(KORVANE_GL_MEMBER)
#undef KORVANE_GL_MEMBER
    // Fills every entry from the current context; false when one is missing.
    bool Load();
};

}  // namespace gpu::gl
