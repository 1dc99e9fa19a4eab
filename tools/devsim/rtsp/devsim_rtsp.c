/* RTSP side of a simulated device: one mount per pipeline, each a live test
 * picture carrying the pipeline's name and a running clock, so a viewer can
 * tell streams apart and see that the picture is live, and the same wall-clock
 * time to the millisecond as a machine-readable row of cells (time_code.h), so
 * a test can tell how old a decoded frame is.
 *
 *   devsim_rtsp [--port 8554] [--bind 127.0.0.1] [--size 640x360]
 *               [--auth USER:PASSWORD] --mount /NAME [--mount /NAME ...]
 *
 * The pictures are 640 x 360 at 25 a second unless --size names another
 * size (benchmarks ask for 1920x1080, the size of a real camera's stream).
 * With --auth every mount asks for HTTP Basic credentials, as a camera does,
 * so a client that garbles a password (one holding '@', ':' or '/' in an
 * rtsp:// address, say) is refused instead of playing.
 *
 * Media is shared between clients and built only when the first client asks
 * for it, so a test bed of many devices costs nothing until someone watches. */

#include <gst/gst.h>
#include <glib-unix.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <gst/video/video.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "time_code.h"

static GMainLoop *loop;

static gboolean on_signal(gpointer user_data) {
  (void)user_data;
  g_main_loop_quit(loop);
  return G_SOURCE_REMOVE;
}

static void usage(const char *program) {
  fprintf(stderr,
          "usage: %s [--port PORT] [--bind ADDRESS] [--size WIDTHxHEIGHT] [--auth USER:PASSWORD]\n"
          "          --mount /NAME [--mount /NAME ...]\n",
          program);
}

/* Stamps each raw picture just before it is encoded: the moment a live
 * source's picture is handed on is the best stand-in for a camera's capture
 * time that this pipeline has. */
static GstPadProbeReturn stamp_time(GstPad *pad, GstPadProbeInfo *info, gpointer user_data) {
  (void)user_data;
  GstCaps *caps = gst_pad_get_current_caps(pad);
  GstVideoInfo video;
  const gboolean known = caps && gst_video_info_from_caps(&video, caps);
  if (caps) gst_caps_unref(caps);
  if (!known || GST_VIDEO_INFO_FORMAT(&video) != GST_VIDEO_FORMAT_I420) return GST_PAD_PROBE_OK;
  GstBuffer *buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &video, buffer, GST_MAP_WRITE)) return GST_PAD_PROBE_OK;
  time_code_paint_420(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
                      GST_VIDEO_FRAME_PLANE_DATA(&frame, 1), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 1),
                      GST_VIDEO_FRAME_PLANE_DATA(&frame, 2), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 2),
                      GST_VIDEO_INFO_WIDTH(&video), GST_VIDEO_INFO_HEIGHT(&video),
                      (uint64_t)(g_get_real_time() / 1000));
  gst_video_frame_unmap(&frame);
  return GST_PAD_PROBE_OK;
}

/* A shared medium is configured once, when its first client asks for it. */
static void on_media_configure(GstRTSPMediaFactory *factory, GstRTSPMedia *media, gpointer user_data) {
  (void)factory;
  (void)user_data;
  GstElement *element = gst_rtsp_media_get_element(media);
  GstElement *clock = gst_bin_get_by_name(GST_BIN(element), "clock");
  if (clock) {
    GstPad *pad = gst_element_get_static_pad(clock, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, stamp_time, NULL, NULL);
    gst_object_unref(pad);
    gst_object_unref(clock);
  }
  gst_object_unref(element);
}

/* WIDTHxHEIGHT with even sides (I420 halves both) of a sane size. */
static gboolean parse_size(const char *text, int *width, int *height) {
  char tail = 0;
  if (sscanf(text, "%dx%d%c", width, height, &tail) != 2) return FALSE;
  return *width >= 64 && *height >= 64 && *width <= 3840 && *height <= 2160 && *width % 2 == 0 &&
         *height % 2 == 0;
}

/* Text that ends up inside a gst-launch description: keep it to characters
 * that need no quoting there. */
static gchar *overlay_text(const char *mount) {
  gchar *text = g_strdup(mount[0] == '/' ? mount + 1 : mount);
  for (gchar *c = text; *c; ++c) {
    if (!g_ascii_isalnum(*c) && *c != '-' && *c != '_' && *c != '.') *c = '_';
  }
  return text;
}

int main(int argc, char **argv) {
  const char *port = "8554";
  const char *bind = "127.0.0.1";
  const char *credentials = NULL;
  int width = 640, height = 360;
  GPtrArray *mounts = g_ptr_array_new();

  for (int i = 1; i < argc; ++i) {
    const gboolean has_value = i + 1 < argc;
    if (strcmp(argv[i], "--port") == 0 && has_value) {
      port = argv[++i];
    } else if (strcmp(argv[i], "--bind") == 0 && has_value) {
      bind = argv[++i];
    } else if (strcmp(argv[i], "--size") == 0 && has_value) {
      if (!parse_size(argv[++i], &width, &height)) {
        fprintf(stderr, "devsim_rtsp: a size is WIDTHxHEIGHT with even sides, such as 1920x1080, not '%s'\n",
                argv[i]);
        return 2;
      }
    } else if (strcmp(argv[i], "--auth") == 0 && has_value) {
      credentials = argv[++i];
      if (!strchr(credentials, ':') || credentials[0] == ':') {
        fprintf(stderr, "devsim_rtsp: --auth takes USER:PASSWORD\n");
        return 2;
      }
    } else if (strcmp(argv[i], "--mount") == 0 && has_value) {
      const char *mount = argv[++i];
      if (mount[0] != '/' || mount[1] == '\0') {
        fprintf(stderr, "devsim_rtsp: a mount is a path such as /main, not '%s'\n", mount);
        return 2;
      }
      g_ptr_array_add(mounts, (gpointer)mount);
    } else if (strcmp(argv[i], "--help") == 0) {
      usage(argv[0]);
      return 0;
    } else {
      usage(argv[0]);
      return 2;
    }
  }
  if (mounts->len == 0) {
    usage(argv[0]);
    return 2;
  }

  gst_init(NULL, NULL);
  /* Fail early and clearly when a plugin is missing instead of on the first
   * DESCRIBE, where the client only sees "503 Service Unavailable". */
  const char *needed[] = {"videotestsrc", "clockoverlay", "x264enc", "rtph264pay"};
  for (size_t i = 0; i < G_N_ELEMENTS(needed); ++i) {
    GstElementFactory *factory = gst_element_factory_find(needed[i]);
    if (!factory) {
      fprintf(stderr, "devsim_rtsp: GStreamer element '%s' is not installed\n", needed[i]);
      return 1;
    }
    gst_object_unref(factory);
  }

  loop = g_main_loop_new(NULL, FALSE);
  GstRTSPServer *server = gst_rtsp_server_new();
  gst_rtsp_server_set_address(server, bind);
  gst_rtsp_server_set_service(server, port);
  GstRTSPMountPoints *points = gst_rtsp_server_get_mount_points(server);
  GstRTSPPermissions *permissions = NULL;
  if (credentials) {
    /* The password is everything after the first colon: it may hold colons
     * itself, the user name may not (as in Basic authentication). */
    const char *colon = strchr(credentials, ':');
    gchar *user = g_strndup(credentials, (gsize)(colon - credentials));
    gchar *basic = gst_rtsp_auth_make_basic(user, colon + 1);
    GstRTSPAuth *auth = gst_rtsp_auth_new();
    GstRTSPToken *token =
        gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "viewer", NULL);
    gst_rtsp_auth_add_basic(auth, basic, token);
    gst_rtsp_token_unref(token);
    gst_rtsp_server_set_auth(server, auth);
    g_object_unref(auth);
    permissions = gst_rtsp_permissions_new();
    gst_rtsp_permissions_add_role(permissions, "viewer", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS,
                                  G_TYPE_BOOLEAN, TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT,
                                  G_TYPE_BOOLEAN, TRUE, NULL);
    g_free(basic);
    g_free(user);
  }

  for (guint i = 0; i < mounts->len; ++i) {
    const char *mount = g_ptr_array_index(mounts, i);
    gchar *text = overlay_text(mount);
    /* Distinct patterns tell the streams apart even at thumbnail size;
     * 0 (bars), 18 (ball), 24 (colours), 13 (circular) and so on. */
    static const int patterns[] = {0, 18, 24, 13, 1, 23};
    gchar *launch = g_strdup_printf(
        "( videotestsrc is-live=true pattern=%d ! "
        "video/x-raw,format=I420,width=%d,height=%d,framerate=25/1 ! "
        "clockoverlay name=clock text=%s shaded-background=true time-format=\"%%H:%%M:%%S\" ! "
        "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! "
        "rtph264pay name=pay0 pt=96 config-interval=1 )",
        patterns[i % G_N_ELEMENTS(patterns)], width, height, text);
    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, launch);
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    g_signal_connect(factory, "media-configure", G_CALLBACK(on_media_configure), NULL);
    if (permissions) gst_rtsp_media_factory_set_permissions(factory, permissions);
    gst_rtsp_mount_points_add_factory(points, mount, factory);
    printf("devsim_rtsp: rtsp://%s:%s%s\n", bind, port, mount);
    g_free(launch);
    g_free(text);
  }
  g_object_unref(points);
  if (permissions) gst_rtsp_permissions_unref(permissions);

  if (gst_rtsp_server_attach(server, NULL) == 0) {
    fprintf(stderr, "devsim_rtsp: cannot listen on %s:%s\n", bind, port);
    return 1;
  }
  fflush(stdout);
  g_unix_signal_add(SIGTERM, on_signal, NULL);
  g_unix_signal_add(SIGINT, on_signal, NULL);
  g_main_loop_run(loop);

  g_object_unref(server);
  g_main_loop_unref(loop);
  g_ptr_array_free(mounts, TRUE);
  return 0;
}
