#version 440
// The rounded picture's quad: each corner's place in the frame, from 0 to 1
// (the texture coordinates of the quad run over the picture's place in the
// atlas, which the fragment shader reads itself).

layout(location = 0) in vec4 qt_Vertex;
// The quad's atlas coordinates, which the fragment shader does not use.
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 local;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 qt_SubRect_source;
    vec4 frame;
    vec4 crop;
    float devicePixelRatio;
    // The artwork's own number, so that no two frames batch together.
    int serial;
};

void main()
{
    local = qt_Vertex.xy / frame.xy;
    gl_Position = qt_Matrix * qt_Vertex;
}
