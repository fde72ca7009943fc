#version 440
// A picture inside a rounded frame, read straight from the picture's own
// texture (no texture of the frame's own, and the picture stays in the
// atlas): the frame's pixels take the part of the picture that the fill
// mode puts there, nothing where the picture does not reach (a picture
// fitted inside), and the corners are cut with a soft edge of one device
// pixel.

layout(location = 0) in vec2 local;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // Where the picture lies in its atlas texture: x, y, width, height.
    vec4 qt_SubRect_source;
    // The frame: width, height, corner radius; w is 1 when the bottom
    // corners stay square.
    vec4 frame;
    // The frame on the picture drawn, in fractions of that picture: the
    // frame's top left, then its width and height.
    vec4 crop;
    float devicePixelRatio;
    // The artwork's own number, so that no two frames batch together.
    int serial;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec2 uv = crop.xy + local * crop.zw;
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) {
        fragColor = vec4(0.0);
        return;
    }
    vec4 color = texture(source, qt_SubRect_source.xy + uv * qt_SubRect_source.zw);

    // In device pixels from here on.
    vec2 size = frame.xy * devicePixelRatio;
    float radius = min(frame.z * devicePixelRatio, 0.5 * min(size.x, size.y));
    vec2 at = local * size;
    // The distances to the nearest side and to the nearest top or bottom.
    vec2 edge = vec2(min(at.x, size.x - at.x), frame.w > 0.5 ? at.y : min(at.y, size.y - at.y));
    float coverage = 1.0;
    if (edge.x < radius && edge.y < radius)
        coverage = clamp(radius - length(vec2(radius) - edge) + 0.5, 0.0, 1.0);
    fragColor = color * (coverage * qt_Opacity);
}
