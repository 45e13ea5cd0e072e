/*
 * Sets the state it needs, draws one four-vertex strip and unbinds its objects; the viewport and
 * texture unit 0 stay set.
 */
#include "src/renderer/resolve_pass.h"

void DrawResolve(GLuint program, GLuint quadVertexArray, GLuint multisampleTexture, int samples,
                 const qvsdk::_vec2<int>& size)
{
    // Blending would mix the mean with the pixels already there.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, size.x, size.y);
    glUseProgram(program);
    // glUniform1i writes to the program in use, so this must follow glUseProgram.
    glUniform1i(glGetUniformLocation(program, "sampleCount"), samples);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, multisampleTexture);
    glBindVertexArray(quadVertexArray);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    glUseProgram(0);
}
