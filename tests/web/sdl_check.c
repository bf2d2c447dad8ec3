/* The web build's SDL2, SDL2_mixer and FreeType in a browser page: a WebGL 2 context, Web
 * Audio, a WAV through the mixer, a glyph drawn, and touch, keyboard, mouse and gamepad
 * events that the page (sdl_check.html) sends as a player's browser would. The outcome goes
 * into the page (#result) for sdl_check.sh to read. */
#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <GLES3/gl3.h>
#include <stdio.h>
#include <string.h>

static char result[2048];
static int step;
static int touch_down, touch_up, touch_as_mouse, mouse_down, key_up_arrow, pad_added, pad_button,
    pad_is_controller, controller_button;

static void note(const char* fmt, const char* what) {
    size_t n = strlen(result);
    snprintf(result + n, sizeof result - n, fmt, what);
}

/* A second of silence as an 8-bit mono WAV, made here so the check needs no file. */
static Mix_Chunk* silence(void) {
    static Uint8 wav[44 + 8000];
    memcpy(wav, "RIFF", 4);
    Uint32 size = 36 + 8000, fmt_len = 16, rate = 8000, data = 8000;
    Uint16 pcm = 1, channels = 1, align = 1, bits = 8;
    memcpy(wav + 4, &size, 4);
    memcpy(wav + 8, "WAVEfmt ", 8);
    memcpy(wav + 16, &fmt_len, 4);
    memcpy(wav + 20, &pcm, 2);
    memcpy(wav + 22, &channels, 2);
    memcpy(wav + 24, &rate, 4);
    memcpy(wav + 28, &rate, 4);
    memcpy(wav + 32, &align, 2);
    memcpy(wav + 34, &bits, 2);
    memcpy(wav + 36, "data", 4);
    memcpy(wav + 40, &data, 4);
    memset(wav + 44, 128, 8000);
    return Mix_LoadWAV_RW(SDL_RWFromConstMem(wav, sizeof wav), 1);
}

static void frame(void) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_FINGERDOWN: ++touch_down; break;
        case SDL_FINGERUP: ++touch_up; break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID)
                ++touch_as_mouse;
            else
                ++mouse_down;
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_UP) ++key_up_arrow;
            break;
        case SDL_JOYDEVICEADDED:
            ++pad_added;
            if (SDL_IsGameController(e.jdevice.which)) {
                pad_is_controller = 1;
                SDL_GameControllerOpen(e.jdevice.which);
            } else {
                SDL_JoystickOpen(e.jdevice.which);
            }
            break;
        case SDL_JOYBUTTONDOWN: ++pad_button; break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) ++controller_button;
            break;
        }
    }
    EM_ASM({ Module.inject($0); }, step);
    if (++step < 40) return;
    char line[256];
    snprintf(line, sizeof line,
             "touch %d/%d (as mouse %d) mouse %d key-up %d pad %d%s button %d A %d\n",
             touch_down, touch_up, touch_as_mouse, mouse_down, key_up_arrow, pad_added,
             pad_is_controller ? " (game controller)" : "", pad_button, controller_button);
    note("%s", line);
    EM_ASM({ document.getElementById('result').textContent = UTF8ToString($0); }, result);
    emscripten_cancel_main_loop();
}

int main(void) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        note("init failed: %s\n", SDL_GetError());
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* w = SDL_CreateWindow("check", 0, 0, 320, 200, SDL_WINDOW_OPENGL);
    SDL_GLContext gl = w ? SDL_GL_CreateContext(w) : NULL;
    if (gl) {
        note("gl %s\n", (const char*)glGetString(GL_VERSION));
    } else {
        note("gl failed: %s\n", SDL_GetError());
    }

    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) {
        note("audio %s\n", SDL_GetCurrentAudioDriver());
        Mix_Chunk* c = silence();
        note(c && Mix_PlayChannel(-1, c, 0) >= 0 ? "wav played%s\n" : "wav failed%s\n", "");
    } else {
        note("audio failed: %s\n", Mix_GetError());
    }

    FT_Library ft;
    FT_Face face;
    if (FT_Init_FreeType(&ft) == 0 && FT_New_Face(ft, "/font.ttf", 0, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, 0, 32) == 0 && FT_Load_Char(face, 'g', FT_LOAD_RENDER) == 0 &&
        face->glyph->bitmap.rows > 0) {
        note("glyph %s\n", face->family_name);
    } else {
        note("glyph failed%s\n", "");
    }
    /* 60 a second by timer, not by animation frame: a headless page on virtual time runs no
     * animation frames. */
    emscripten_set_main_loop(frame, 60, 0);
    return 0;
}
