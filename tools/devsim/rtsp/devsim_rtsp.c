/* RTSP side of a simulated device: one mount per pipeline, each a live test
 * picture carrying the pipeline's name and a running clock, so a viewer can
 * tell streams apart and see that the picture is live.
 *
 *   devsim_rtsp [--port 8554] [--bind 127.0.0.1] --mount /NAME [--mount /NAME ...]
 *
 * Media is shared between clients and built only when the first client asks
 * for it, so a test bed of many devices costs nothing until someone watches. */

#include <gst/gst.h>
#include <glib-unix.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static GMainLoop *loop;

static gboolean on_signal(gpointer user_data) {
  (void)user_data;
  g_main_loop_quit(loop);
  return G_SOURCE_REMOVE;
}

static void usage(const char *program) {
  fprintf(stderr, "usage: %s [--port PORT] [--bind ADDRESS] --mount /NAME [--mount /NAME ...]\n", program);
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
  GPtrArray *mounts = g_ptr_array_new();

  for (int i = 1; i < argc; ++i) {
    const gboolean has_value = i + 1 < argc;
    if (strcmp(argv[i], "--port") == 0 && has_value) {
      port = argv[++i];
    } else if (strcmp(argv[i], "--bind") == 0 && has_value) {
      bind = argv[++i];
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

  for (guint i = 0; i < mounts->len; ++i) {
    const char *mount = g_ptr_array_index(mounts, i);
    gchar *text = overlay_text(mount);
    /* Distinct patterns tell the streams apart even at thumbnail size;
     * 0 (bars), 18 (ball), 24 (colours), 13 (circular) and so on. */
    static const int patterns[] = {0, 18, 24, 13, 1, 23};
    gchar *launch = g_strdup_printf(
        "( videotestsrc is-live=true pattern=%d ! video/x-raw,width=640,height=360,framerate=25/1 ! "
        "clockoverlay text=%s shaded-background=true time-format=\"%%H:%%M:%%S\" ! "
        "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 ! "
        "rtph264pay name=pay0 pt=96 config-interval=1 )",
        patterns[i % G_N_ELEMENTS(patterns)], text);
    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, launch);
    gst_rtsp_media_factory_set_shared(factory, TRUE);
    gst_rtsp_mount_points_add_factory(points, mount, factory);
    printf("devsim_rtsp: rtsp://%s:%s%s\n", bind, port, mount);
    g_free(launch);
    g_free(text);
  }
  g_object_unref(points);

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
