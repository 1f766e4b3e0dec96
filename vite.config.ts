import { defineConfig } from 'vitest/config';

// The host embeds exactly four files under fixed keys, so the output names are fixed too:
// the page, the bundle, its source map and the stylesheet. Everything else is inlined.
export default defineConfig({
  base: '/',
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    sourcemap: true,
    assetsInlineLimit: Number.MAX_SAFE_INTEGER,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: 'assets/index-1SR-C0oX.js',
        chunkFileNames: 'assets/index-1SR-C0oX.js',
        assetFileNames: 'assets/index-BxkKbFxP[extname]',
        inlineDynamicImports: true,
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts', 'tests/unit/**/*.test.ts'],
    setupFiles: ['tests/unit/turn-event-loop.ts'],
    // A real editor over the 96 KiB benchmark document takes seconds when the workers share the cores.
    testTimeout: 30000,
  },
});
