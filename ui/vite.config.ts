import { defineConfig } from 'vite';

// The built files are compiled into the launcher; one script and one style sheet under /assets/.
export default defineConfig({
  base: '/',
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: false,
    cssCodeSplit: false,
    rollupOptions: { output: { manualChunks: undefined, inlineDynamicImports: true } },
  },
  // Generous limits: the browser test shares small CI machines with the rest of the build.
  test: {
    globals: true,
    environment: 'jsdom',
    include: ['tests/**/*.test.ts', 'tests/**/*.test.tsx'],
    testTimeout: 60_000,
    hookTimeout: 180_000,
  },
});
